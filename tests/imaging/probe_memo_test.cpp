// ProbingMeasure remembers what it learnt of a picture for the whole run, checked against the
// file's identity once per folder visit: a picture that many tags name is opened once while it
// stays the same file, every probe still prints its line, and a failure is never remembered.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/pixels_per_inch.h"
#include "common/report.h"
#include "imaging/probe.h"
#include "support/memory_file_system.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::Fixture;
using test::Gif;
using test::MemoryFileSystem;

std::string Probe(ProbingMeasure& measure, const std::string& name) {
  const std::optional<PictureSize> size = measure.ProbeImageSize({name, name});
  if (!size) return "[|]";
  std::string text = "[";
  text += std::to_string(size->Width);
  text += '|';
  text += std::to_string(size->Height);
  return text + "]";
}

// One tag's work as the rewriting does it: the probe, then the tally of the same name.
std::string Tag(ProbingMeasure& measure, const std::string& name) {
  const std::string size = Probe(measure, name);
  return size + " " + std::to_string(measure.PictureFileBytes(name));
}

// A name that leads to another file by the time it is opened (flipped by another user, say to a
// device or a link) is not found: nothing measured, nothing tallied, nothing remembered.
TEST(ProbeMemo, APictureThatIsAnotherFileWhenOpenedIsNotFound) {
  MemoryFileSystem files;
  files.AddFile("a.gif", Gif(32, 16, 600));
  bool flipped = false;
  files.beforePictureOpen = [&](const std::string& name) {
    if (flipped) return;
    flipped = true;
    files.Remove(name);
    files.AddFile(name, Gif(64, 64, 900));
  };
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  measure.NewFolder();
  EXPECT_EQ(Tag(measure, "a.gif"), "[|] 0");
  EXPECT_EQ(console.Text(), "  a.gif not found\r\n");
  // The next folder visit meets the file as it is now.
  measure.NewFolder();
  EXPECT_EQ(Tag(measure, "a.gif"), "[64|64] 900");
}

TEST(ProbeMemo, PictureNamedByManyTagsIsMeasuredOnceAndPrintedEachTime) {
  MemoryFileSystem files;
  files.AddFile("a.gif", Gif(32, 16, 600));
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  for (int tag = 0; tag < 3; ++tag) EXPECT_EQ(Tag(measure, "a.gif"), "[32|16] 600");
  EXPECT_EQ(files.pictureOpens, 1);
  // One look at the file for the folder visit: every tag's probe and tally take it.
  EXPECT_EQ(files.identityLooks, 1);
  measure.NewFolder();
  EXPECT_EQ(Tag(measure, "a.gif"), "[32|16] 600");
  EXPECT_EQ(files.identityLooks, 2);
  EXPECT_EQ(files.pictureOpens, 1);
  EXPECT_EQ(console.Text(),
            "  a.gif (32 x 16)\r\n  a.gif (32 x 16)\r\n  a.gif (32 x 16)\r\n"
            "  a.gif (32 x 16)\r\n");
}

TEST(ProbeMemo, PictureChangedSinceItWasMeasuredIsMeasuredAgain) {
  struct Case {
    const char* what;
    std::string after;
    const char* expected;
  };
  const Case cases[] = {
      {"new size, same length", Gif(7, 5, 600), "[7|5] 600"},
      {"new length", Gif(7, 5, 20), "[7|5] 20"},
      // Written again with the very same bytes: still a change of the file, so looked at anew.
      {"same bytes", Gif(32, 16, 600), "[32|16] 600"},
      {"no longer a picture", "GIF8", "[|] 4"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.AddFile("a.gif", Gif(32, 16, 600));
    StringOutput console;
    Report report(console);
    ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
    EXPECT_EQ(Tag(measure, "a.gif"), "[32|16] 600") << c.what;
    files.AddFile("a.gif", c.after);
    // The folder visit in hand goes on seeing the picture as it first saw it; the next one
    // looks again.
    EXPECT_EQ(Tag(measure, "a.gif"), "[32|16] 600") << c.what;
    measure.NewFolder();
    EXPECT_EQ(Tag(measure, "a.gif"), c.expected) << c.what;
    EXPECT_EQ(Tag(measure, "a.gif"), c.expected) << c.what;
    EXPECT_EQ(files.pictureOpens, 2) << c.what;
  }
}

TEST(ProbeMemo, EveryOutcomeIsRepeatedExactly) {
  MemoryFileSystem files;
  files.AddFile("pic.tif", "II*");
  files.AddFile("photo.jpg", Fixture("jpeg/baseline_227x149.jpg"));
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Probe(measure, "x.gif"), "[|]");
    EXPECT_EQ(Probe(measure, "pic.tif"), "[|]");
    EXPECT_EQ(Probe(measure, "photo.jpg"), "[227|149]");
  }
  const std::string once =
      "  x.gif not found\r\n  pic.tif not supported file type\r\n  photo.jpg (227 x 149)\r\n";
  EXPECT_EQ(console.Text(), once + once);
  EXPECT_EQ(files.pictureOpens, 2);  // pic.tif is looked at once, for what it holds
}

TEST(ProbeMemo, TallyWithoutAProbeLooksButNeverOpens) {
  MemoryFileSystem files;
  files.AddFile("a.png", Fixture("probe/basn2c16.png"));
  files.AddFile("b.gif", Gif(1, 1, 43));
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  // A tag with both sizes given is only tallied.
  EXPECT_EQ(measure.PictureFileBytes("b.gif"), 43);
  EXPECT_EQ(measure.PictureFileBytes("b.gif"), 43);
  EXPECT_EQ(files.identityLooks, 1);
  EXPECT_EQ(files.pictureOpens, 0);
  EXPECT_EQ(Tag(measure, "b.gif"), "[1|1] 43");
  EXPECT_EQ(Tag(measure, "a.png"), "[32|32] 302");
  EXPECT_EQ(files.pictureOpens, 2);
  // The next folder visit's tally follows the file as it is then.
  files.AddFile("b.gif", Gif(1, 1, 50));
  measure.NewFolder();
  EXPECT_EQ(measure.PictureFileBytes("b.gif"), 50);
  EXPECT_EQ(measure.PictureFileBytes("gone.gif"), 0);
}

TEST(ProbeMemo, MissingPictureIsFoundOnceItAppears) {
  MemoryFileSystem files;
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  EXPECT_EQ(Tag(measure, "late.gif"), "[|] 0");
  files.AddFile("late.gif", Gif(2, 3, 14));
  measure.NewFolder();
  EXPECT_EQ(Tag(measure, "late.gif"), "[2|3] 14");
  EXPECT_EQ(console.Text(), "  late.gif not found\r\n  late.gif (2 x 3)\r\n");
}

TEST(ProbeMemo, BrokenPictureIsNeverRemembered) {
  // A JPEG the reader refuses raises each time; the first refusal leaves nothing remembered.
  MemoryFileSystem files;
  files.AddFile("cut.jpg", Fixture("jpeg/cut_in_sof.jpg"));
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  for (int round = 0; round < 2; ++round) {
    EXPECT_THROW(measure.ProbeImageSize({"cut.jpg", "cut.jpg"}), EJPEG);
  }
  EXPECT_EQ(files.pictureOpens, 2);
  EXPECT_EQ(console.Text(), "");
  // Nor is a good measure kept once the file turns bad.
  files.AddFile("cut.jpg", Fixture("jpeg/baseline_227x149.jpg"));
  measure.NewFolder();
  EXPECT_EQ(Probe(measure, "cut.jpg"), "[227|149]");
  files.AddFile("cut.jpg", Fixture("jpeg/cut_in_sof.jpg"));
  measure.NewFolder();
  EXPECT_THROW(measure.ProbeImageSize({"cut.jpg", "cut.jpg"}), EJPEG);
}

TEST(ProbeMemo, NameFoundAsAUrlIsRememberedUnderTheNameAsWritten) {
  MemoryFileSystem files;
  files.AddFile("logo.png", Fixture("probe/basn2c16.png"));  // 302 bytes
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  EXPECT_EQ(Tag(measure, "logo.png?v=2"), "[32|32] 302");
  EXPECT_EQ(Tag(measure, "logo.png?v=2"), "[32|32] 302");
  EXPECT_EQ(files.pictureOpens, 1);
  EXPECT_EQ(files.identityLooks, 2);  // the name as written, then as a URL, once
  // A file of the very name as written takes precedence as soon as it is there, measured by
  // what it holds.
  files.AddFile("logo.png?v=2", Gif(9, 9, 30));
  measure.NewFolder();
  EXPECT_EQ(Tag(measure, "logo.png?v=2"), "[9|9] 30");
  EXPECT_EQ(console.Text(),
            "  logo.png?v=2 (32 x 32)\r\n  logo.png?v=2 (32 x 32)\r\n"
            "  logo.png?v=2 (9 x 9)\r\n");
}

}  // namespace
}  // namespace ostrabel
