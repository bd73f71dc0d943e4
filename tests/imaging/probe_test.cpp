/*
 * Tests ProbingMeasure against an in-memory file system filled from probe fixtures, where a file's
 * name need not match what it holds. Each check builds a fresh console and measure, so nothing one
 * call remembers can answer a later one. A probe prints one console line per name: the size, "not
 * supported file type" or "not found". The test's Probe helper appends "[w|h]" or "[|]" to that
 * line, so one string checks both the report and the result.
 */
#include "imaging/probe.h"
#include "common/report.h"

#include <gtest/gtest.h>

#include "common/pixels_per_inch.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::Fixture;
using test::MemoryFileSystem;

// files_ lives for the whole test, so every Probe and Bytes call sees the same files.
class ProbeTest : public testing::Test {
 protected:
  // Stores a fixture under any name; this lets b.gif hold a PNG, for instance.
  void Put(const std::string& name, const std::string& fixture) {
    files_.AddFile(name, Fixture("probe/" + fixture));
  }
  // The console line and the two fields the probe leaves.
  std::string Probe(const std::string& name) {
    // A new console and measure per call, so earlier probes leave no remembered result and no
    // earlier console text.
    StringOutput console;
    Report report(console);
    ProbingMeasure measure(files_, report, kDefaultPixelsPerInch);
    const std::optional<PictureSize> size = measure.ProbeImageSize({name, name});
    // The console line is printed whether or not a size comes back.
    if (!size) return console.Text() + "[|]";
    return console.Text() + "[" + std::to_string(size->Width) + "|" + std::to_string(size->Height) +
           "]";
  }
  // PictureFileBytes gives 0 for a missing name, a folder or the empty name.
  int64_t Bytes(const std::string& name) {
    StringOutput console;
    Report report(console);
    ProbingMeasure measure(files_, report, kDefaultPixelsPerInch);
    return measure.PictureFileBytes(name);
  }
  MemoryFileSystem files_;
};

// The name is echoed after two spaces, so the empty name prints three spaces before "not found".
// PICS/A.GIF is not found, because pics/a.GIF differs in case.
TEST_F(ProbeTest, MeasuresSupportedNamesByContentAndReportsEveryOutcome) {
  files_.AddFolder("pics");
  files_.AddFolder("pics.old");
  files_.AddFolder("a.gif");
  Put("pics/a.GIF", "a.GIF");  // bytes 6..9: 20 01 C8 00
  Put("nine.gif", "nine.gif");
  Put("max.gif", "max.gif");
  Put("b.gif", "b.gif");  // a PNG named .gif
  Put("hopper.gif", "hopper.gif");
  Put("png800x600.png", "png800x600.png");
  Put("negative.png", "negative.png");
  Put("max_positive.png", "max_positive.png");
  Put("twentythree.png", "twentythree.png");
  Put("twentyfour.png", "twentyfour.png");
  Put("LOGO.Png", "LOGO.Png");
  Put("logo.PING", "logo.PING");
  Put("empty.gif", "empty.gif");
  // Each of these fixtures is stored under its own name.
  for (const char* name : {"pic.jpe", "pic.emf", "pic.tif", "pic.ico", "noext"}) Put(name, name);
  // The same content under a slash name and a backslash name, inside a folder whose name contains
  // a dot; both names are measured by content.
  Put("pics.old/logo", "a.GIF");
  Put("pics.old\\logo", "a.GIF");

  struct Case {
    const char* name;
    const char* result;
  } cases[] = {
      {"pics/a.GIF", "  pics/a.GIF (288 x 200)\r\n[288|200]"},
      {"nine.gif", "  nine.gif not supported file type\r\n[|]"},
      {"empty.gif", "  empty.gif not supported file type\r\n[|]"},
      {"max.gif", "  max.gif not supported file type\r\n[|]"},  // over the pixel limit
      {"b.gif", "  b.gif (5 x 3)\r\n[5|3]"},                    // measured as the PNG it holds
      {"hopper.gif", "  hopper.gif (128 x 128)\r\n[128|128]"},
      {"png800x600.png", "  png800x600.png not supported file type\r\n[|]"},  // no IDAT
      {"negative.png", "  negative.png not supported file type\r\n[|]"},
      {"max_positive.png", "  max_positive.png not supported file type\r\n[|]"},
      {"twentythree.png", "  twentythree.png not supported file type\r\n[|]"},
      {"twentyfour.png", "  twentyfour.png not supported file type\r\n[|]"},  // cut IHDR
      {"LOGO.Png", "  LOGO.Png (7 x 5)\r\n[7|5]"},
      {"logo.PING", "  logo.PING (9 x 4)\r\n[9|4]"},
      // Any name is measured by what it holds, as a browser does; a TIFF it does not show, nor a
      // metafile under a name other than the seven.
      {"pic.jpe", "  pic.jpe (227 x 149)\r\n[227|149]"},
      {"pic.emf", "  pic.emf not supported file type\r\n[|]"},
      {"pic.tif", "  pic.tif not supported file type\r\n[|]"},
      {"pic.ico", "  pic.ico not supported file type\r\n[|]"},
      {"noext", "  noext (3 x 3)\r\n[3|3]"},
      {"pics.old/logo", "  pics.old/logo (288 x 200)\r\n[288|200]"},
      {"pics.old\\logo", "  pics.old\\logo (288 x 200)\r\n[288|200]"},
      // Missing names are not found whatever their extension; so are folders and "".
      {"x.bmp", "  x.bmp not found\r\n[|]"},
      {"x.txt", "  x.txt not found\r\n[|]"},
      {"a.gif", "  a.gif not found\r\n[|]"},
      {"", "   not found\r\n[|]"},
      {"PICS/A.GIF", "  PICS/A.GIF not found\r\n[|]"},
  };
  // Each case runs through its own fresh measure.
  for (const auto& c : cases) EXPECT_EQ(Probe(c.name), c.result) << c.name;
}

// Spaces, quotes and shell-like characters are looked up exactly as written.
TEST_F(ProbeTest, NamesAreTakenLiterally) {
  Put("a b;$(x)`'\".gif", "a.GIF");
  EXPECT_EQ(Probe("a b;$(x)`'\".gif"), "  a b;$(x)`'\".gif (288 x 200)\r\n[288|200]");
}

TEST_F(ProbeTest, PictureFileBytesCountsExistingFilesOnly) {
  Put("hopper.gif", "hopper.gif");
  files_.AddFolder("folder.gif");
  // 15305 is the hopper.gif fixture's byte length.
  EXPECT_EQ(Bytes("hopper.gif"), 15305);
  EXPECT_EQ(Bytes("missing.gif"), 0);
  EXPECT_EQ(Bytes("folder.gif"), 0);
  EXPECT_EQ(Bytes(""), 0);
}

}  // namespace
}  // namespace ostrabel
