// ProbingMeasure remembers what it learnt of a picture for the rest of one document: a picture
// that many tags name is opened once, yet every probe still prints its line.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/pixels_per_inch.h"
#include "imaging/probe.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::Fixture;
using test::MemoryFileSystem;

// A GIF header of the given size, padded to `bytes` bytes.
std::string Gif(int width, int height, size_t bytes = 10) {
  std::string gif = "GIF89a";
  gif += {static_cast<char>(width & 255), static_cast<char>(width >> 8),
          static_cast<char>(height & 255), static_cast<char>(height >> 8)};
  gif.resize(bytes, '\0');
  return gif;
}

std::string Probe(ProbingMeasure& measure, const std::string& name) {
  const std::optional<MeasuredSize> size = measure.ProbeImageSize(name);
  if (!size) return "[|]";
  std::string text = "[";
  text += std::to_string(size->Width);
  text += '|';
  text += std::to_string(size->Height);
  return text + "]";
}

TEST(ProbeMemo, PictureNamedTwiceIsMeasuredOnceAndPrintedTwice) {
  MemoryFileSystem files;
  files.AddFile("a.gif", Gif(32, 16, 600));
  StringOutput console;
  ProbingMeasure measure(files, console, kDefaultPixelsPerInch);
  EXPECT_EQ(Probe(measure, "a.gif"), "[32|16]");
  EXPECT_EQ(measure.PictureFileBytes("a.gif"), 600);
  EXPECT_EQ(Probe(measure, "a.gif"), "[32|16]");
  EXPECT_EQ(measure.PictureFileBytes("a.gif"), 600);
  EXPECT_EQ(files.pictureOpens, 1);
  EXPECT_EQ(console.Text(), "  a.gif (32 x 16)\r\n  a.gif (32 x 16)\r\n");

  // The next document gets a new measure and sees the file as it is now.
  files.AddFile("a.gif", Gif(7, 5, 20));
  StringOutput next;
  ProbingMeasure fresh(files, next, kDefaultPixelsPerInch);
  EXPECT_EQ(Probe(fresh, "a.gif"), "[7|5]");
  EXPECT_EQ(fresh.PictureFileBytes("a.gif"), 20);
  EXPECT_EQ(next.Text(), "  a.gif (7 x 5)\r\n");
}

TEST(ProbeMemo, EveryOutcomeIsRepeatedExactly) {
  MemoryFileSystem files;
  files.AddFile("pic.tif", "II*");
  files.AddFile("photo.jpg", Fixture("jpeg/baseline_227x149.jpg"));
  StringOutput console;
  ProbingMeasure measure(files, console, kDefaultPixelsPerInch);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Probe(measure, "x.gif"), "[|]");
    EXPECT_EQ(Probe(measure, "pic.tif"), "[|]");
    EXPECT_EQ(Probe(measure, "photo.jpg"), "[227|149]");
  }
  const std::string once =
      "  x.gif not found\r\n  pic.tif not supported file type\r\n  photo.jpg (227 x 149)\r\n";
  EXPECT_EQ(console.Text(), once + once);
}

TEST(ProbeMemo, SizesAreRememberedWhetherOrNotTheProbeCameFirst) {
  MemoryFileSystem files;
  files.AddFile("a.png", Fixture("probe/basn2c16.png"));
  files.AddFile("b.gif", Gif(1, 1, 43));
  StringOutput console;
  ProbingMeasure measure(files, console, kDefaultPixelsPerInch);
  // Sized first (both sizes given), then probed.
  EXPECT_EQ(measure.PictureFileBytes("b.gif"), 43);
  EXPECT_EQ(Probe(measure, "b.gif"), "[1|1]");
  // Probed first: the probe's own opening gives the size the tally would find.
  EXPECT_EQ(Probe(measure, "a.png"), "[32|32]");
  const int opens = files.pictureOpens;
  EXPECT_EQ(measure.PictureFileBytes("a.png"), 302);
  EXPECT_EQ(measure.PictureFileBytes("b.gif"), 43);
  EXPECT_EQ(files.pictureOpens, opens);
  // A missing picture counts nothing, and stays missing for this document.
  EXPECT_EQ(Probe(measure, "late.gif"), "[|]");
  files.AddFile("late.gif", Gif(2, 2));
  EXPECT_EQ(measure.PictureFileBytes("late.gif"), 0);
}

TEST(ProbeMemo, BrokenPictureFailsAgainOnItsSecondTag) {
  // A JPEG the reader refuses raises each time; the first refusal leaves nothing remembered.
  MemoryFileSystem files;
  files.AddFile("cut.jpg", Fixture("jpeg/cut_in_sof.jpg"));
  StringOutput console;
  ProbingMeasure measure(files, console, kDefaultPixelsPerInch);
  for (int round = 0; round < 2; ++round) {
    EXPECT_THROW(measure.ProbeImageSize("cut.jpg"), EJPEG);
  }
  EXPECT_EQ(files.pictureOpens, 2);
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
}  // namespace ostrabel
