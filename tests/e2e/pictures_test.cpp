// Documents whose JPEG, BMP and WMF pictures are measured by the real binary, and broken pictures
// of each kind ending the run with their failure report while the document keeps its content.
#include <gtest/gtest.h>
#include <jerror.h>

#include <cstdio>

#include "e2e/e2e_support.h"
#include "support/browser_sizes.h"

namespace ostrabel::test {
namespace {

class PicturesTest : public testing::Test {
 protected:
  void Copy(const std::string& fixture, const std::string& name) {
    WriteFileBytes(dir_ / name, Fixture(fixture));
  }
  RunResult Run() {
    RunResult result = RunOstrabel(dir_.Path(), {});
    result.output = MaskLocation(result.output);
    return result;
  }
  TempDir dir_;
};

TEST_F(PicturesTest, JpegBitmapAndMetafileTagsAreMeasured) {
  Copy("jpeg/baseline_227x149.jpg", "photo.JPEG");
  Copy("jpeg/progressive_40x20.jpg", "thumb.jpg");
  Copy("bmp/topdown_640x-480.bmp", "wide.bmp");
  Copy("wmf/box1440x720_upi1440.wmf", "drawing.wmf");
  Copy("wmf/emf_81x41.wmf", "enhanced.WMF");
  WriteFileBytes(dir_ / "page.html",
                 "<img src=photo.JPEG><img src=thumb.jpg><img src=wide.bmp>\r\n"
                 "<img src=drawing.wmf><img src=enhanced.WMF>\r\n");
  RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner +
                               " page.html\r\n"
                               "  photo.JPEG (227 x 149)\r\n"
                               "  thumb.jpg (40 x 20)\r\n"
                               "  wide.bmp (640 x 480)\r\n"
                               "  drawing.wmf (96 x 48)\r\n"
                               "  enhanced.WMF (81 x 41)\r\n" +
                               // 5770 + 291 + 38462 + 80 + 108 = 44711 bytes; / 1024 = 43.663
                               Report("43.66"));
  EXPECT_EQ(ReadFileBytes(dir_ / "page.html"),
            "<IMG src=\"photo.JPEG\" width=\"227\" height=\"149\" alt=\"\" border=\"0\">"
            "<IMG src=\"thumb.jpg\" width=\"40\" height=\"20\" alt=\"\" border=\"0\">"
            "<IMG src=\"wide.bmp\" width=\"640\" height=\"480\" alt=\"\" border=\"0\">\r\n"
            "<IMG src=\"drawing.wmf\" width=\"96\" height=\"48\" alt=\"\" border=\"0\">"
            "<IMG src=\"enhanced.WMF\" width=\"81\" height=\"41\" alt=\"\" border=\"0\">\r\n");
}

TEST_F(PicturesTest, BrokenPicturesEndTheRunAndKeepTheDocument) {
  struct Case {
    const char* fixture;
    const char* name;
    std::string report;
  } cases[] = {
      {"jpeg/one_byte.jpg", "broken.jpg",
       FailureReport("EJPEG", "JPEG-Fehler #" + std::to_string(JERR_NO_SOI))},
      {"jpeg/cut_in_sof.jpg", "cut.jpg",
       FailureReport("EJPEG", "JPEG-Fehler #" + std::to_string(JERR_BAD_LENGTH))},
      {"bmp/planes0.bmp", "broken.bmp", FailureReport("EInvalidGraphic", InvalidBitmap())},
      {"bmp/ten.bmp", "short.bmp", FailureReport("EReadError", "Stream-Read-Fehler")},
      {"wmf/checksum_flipped.wmf", "broken.wmf",
       FailureReport("EInvalidGraphic", InvalidMetafile())},
      {"wmf/emf_size_exceeds_file.wmf", "cut.wmf",
       FailureReport("EReadError", "Stream-Read-Fehler")},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / c.name, Fixture(c.fixture));
    const std::string page = std::string("<p><img src=\"") + c.name + "\"></p>\n";
    WriteFileBytes(dir / "a.htm", page);
    WriteFileBytes(dir / "b.htm", page);
    RunResult result = RunOstrabel(dir.Path(), {});
    EXPECT_EQ(result.status, 1) << c.fixture;
    EXPECT_EQ(MaskLocation(result.output), kBanner + " a.htm\r\n" + c.report) << c.fixture;
    EXPECT_EQ(ReadFileBytes(dir / "a.htm"), page) << c.fixture;
    EXPECT_EQ(ReadFileBytes(dir / "b.htm"), page) << c.fixture;
  }
}

// Every picture of the browser-size table that the tool measures or leaves unsupported, through
// the real binary on one page (under Wine too, by scripts/windows-test): each probe line gives
// the size the table holds, so both builds measure as Chromium shows. Pictures whose reader fails
// end the run and are left to the unit tests.
TEST_F(PicturesTest, EveryPictureOfTheBrowserSizeTableMeasuresAsItSays) {
  std::string page, expected;
  for (const BrowserSizeRow& row : BrowserSizesTable()) {
    if (row.Tool.front() == 'E') continue;
    // One folder for all: the table's folder joins the name, which keeps its extension.
    std::string name = row.Name;
    name[name.find('/')] = '_';
    Copy(row.Name, name);
    page += "<img src=\"" + name + "\">\r\n";
    if (row.Tool == "-") {
      expected += "  " + name + " not supported file type\r\n";
    } else {
      const size_t x = row.Tool.find('x');
      expected +=
          "  " + name + " (" + row.Tool.substr(0, x) + " x " + row.Tool.substr(x + 1) + ")\r\n";
    }
  }
  WriteFileBytes(dir_ / "page.html", page);
  RunResult result = RunBounded(dir_.Path());
  EXPECT_EQ(result.status, 0);
  const std::string lines = result.output.substr(0, result.output.find("  ======"));
  EXPECT_EQ(lines, kBanner + " page.html\r\n" + expected);
}

// The loader read an empty .jpg or .bmp as a picture of 0 x 0; a browser shows no picture, so
// it is not measured and its tag keeps its sizes. An empty .wmf still fails as it always did.
TEST_F(PicturesTest, AnEmptyJpegOrBitmapIsNoPicture) {
  WriteFileBytes(dir_ / "empty.jpg", "");
  WriteFileBytes(dir_ / "empty.bmp", "");
  WriteFileBytes(dir_ / "empty.wmf", "");
  WriteFileBytes(dir_ / "a.htm", "<img src=empty.jpg><img src=empty.bmp>");
  RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner +
                               " a.htm\r\n  empty.jpg not supported file type\r\n"
                               "  empty.bmp not supported file type\r\n" +
                               Report("0.00"));
  WriteFileBytes(dir_ / "a.htm", "<img src=empty.wmf>");
  result = Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            kBanner + " a.htm\r\n" + FailureReport("EInvalidGraphic", InvalidMetafile()));
}

}  // namespace
}  // namespace ostrabel::test
