// ProbingMeasure remembers what it learnt of a picture for the rest of one document: a picture
// that many tags name is opened once, yet every probe still prints its line.
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/errors.h"
#include "imaging/probe.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::ChangeDirectory;
using test::Fixture;
using test::TempDir;
using test::WriteFileBytes;

class ProbeMemoTest : public testing::Test {
 protected:
  ProbeMemoTest() : cd_(dir_.Path()) {}
  // A GIF header of the given size, padded to `bytes` bytes.
  static std::string Gif(int width, int height, size_t bytes = 10) {
    std::string gif = "GIF89a";
    gif += {static_cast<char>(width & 255), static_cast<char>(width >> 8),
            static_cast<char>(height & 255), static_cast<char>(height >> 8)};
    gif.resize(bytes, '\0');
    return gif;
  }
  static std::string Probe(ProbingMeasure& measure, const std::string& name) {
    std::string width = "old", height = "old";
    measure.ProbeImageSize(name, width, height);
    return "[" + width + "|" + height + "]";
  }
  TempDir dir_;
  ChangeDirectory cd_;
};

TEST_F(ProbeMemoTest, PictureNamedTwiceIsMeasuredOnceAndPrintedTwice) {
  WriteFileBytes("a.gif", Gif(32, 16, 600));
  StringOutput console;
  ProbingMeasure measure(console, 96);
  EXPECT_EQ(Probe(measure, "a.gif"), "[32|16]");
  EXPECT_EQ(measure.PictureFileBytes("a.gif"), 600);
  // The file changes behind the document's back: within the document the first answers stand,
  // which shows the file is not read again.
  WriteFileBytes("a.gif", Gif(7, 5, 20));
  EXPECT_EQ(Probe(measure, "a.gif"), "[32|16]");
  EXPECT_EQ(measure.PictureFileBytes("a.gif"), 600);
  EXPECT_EQ(console.Text(), "  a.gif (32 x 16)\r\n  a.gif (32 x 16)\r\n");

  // The next document gets a new measure and sees the file as it is now.
  StringOutput next;
  ProbingMeasure fresh(next, 96);
  EXPECT_EQ(Probe(fresh, "a.gif"), "[7|5]");
  EXPECT_EQ(fresh.PictureFileBytes("a.gif"), 20);
  EXPECT_EQ(next.Text(), "  a.gif (7 x 5)\r\n");
}

TEST_F(ProbeMemoTest, EveryOutcomeIsRepeatedExactly) {
  WriteFileBytes("pic.tif", "II*");
  WriteFileBytes("photo.jpg", Fixture("jpeg/baseline_227x149.jpg"));
  StringOutput console;
  ProbingMeasure measure(console, 96);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Probe(measure, "x.gif"), "[|]");
    EXPECT_EQ(Probe(measure, "pic.tif"), "[|]");
    EXPECT_EQ(Probe(measure, "photo.jpg"), "[227|149]");
  }
  const std::string once =
      "  x.gif not found\r\n  pic.tif not supported file type\r\n  photo.jpg (227 x 149)\r\n";
  EXPECT_EQ(console.Text(), once + once);
  // The same as the unremembered probe prints.
  StringOutput plain;
  std::string width, height;
  for (const char* name : {"x.gif", "pic.tif", "photo.jpg"}) {
    ProbeImageSize(name, width, height, plain, 96);
  }
  EXPECT_EQ(plain.Text(), once);
}

TEST_F(ProbeMemoTest, SizesAreRememberedWhetherOrNotTheProbeCameFirst) {
  WriteFileBytes("a.png", Fixture("probe/basn2c16.png"));
  WriteFileBytes("b.gif", Gif(1, 1, 43));
  StringOutput console;
  ProbingMeasure measure(console, 96);
  // Sized first (both sizes given), then probed, then sized again.
  EXPECT_EQ(measure.PictureFileBytes("b.gif"), 43);
  EXPECT_EQ(Probe(measure, "b.gif"), "[1|1]");
  // Probed first: the probe's own opening gives the size the tally would find.
  EXPECT_EQ(Probe(measure, "a.png"), "[32|32]");
  ASSERT_EQ(unlink("a.png"), 0);
  ASSERT_EQ(unlink("b.gif"), 0);
  EXPECT_EQ(measure.PictureFileBytes("a.png"), 302);
  EXPECT_EQ(measure.PictureFileBytes("b.gif"), 43);
  // A missing picture counts nothing, and stays missing for this document.
  EXPECT_EQ(Probe(measure, "late.gif"), "[|]");
  WriteFileBytes("late.gif", Gif(2, 2));
  EXPECT_EQ(measure.PictureFileBytes("late.gif"), 0);
}

TEST_F(ProbeMemoTest, BrokenPictureFailsAgainOnItsSecondTag) {
  // A JPEG the reader refuses raises each time; the first refusal leaves nothing remembered.
  WriteFileBytes("cut.jpg", Fixture("jpeg/cut_in_sof.jpg"));
  StringOutput console;
  ProbingMeasure measure(console, 96);
  for (int round = 0; round < 2; ++round) {
    std::string width, height;
    EXPECT_THROW(measure.ProbeImageSize("cut.jpg", width, height), Failure);
  }
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
}  // namespace ostrabel
