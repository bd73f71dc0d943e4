// The rewriting tables run end to end: real picture files, the real binary, the flags given on
// the command line, and the probe lines and kB figure it prints.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.h"
#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

// One line of the table page: its text before and after the run, the probe lines it makes, and the
// bytes its found pictures add to the tally.
struct Row {
  const char* before;
  const char* after;
  const char* probeLines;  // what the run prints for the row, in order
  // Bytes of each existing picture the row names, even when both sizes are given and no probe line
  // is printed (600 for a.gif at width=10 height=20).
  int64_t added;
};

// a.gif: 32 x 16 in 600 bytes; b.jpg: 640 x 480 in 900 bytes; images/space.gif: 1 x 1 in 43.
std::string JpegOf(int width, int height, size_t bytes) {
  // Start of image, a baseline frame header, a scan header; libjpeg stops reading there.
  std::string jpeg = "\xFF\xD8\xFF\xC0";
  jpeg += std::string("\x00\x11\x08", 3);
  // Height comes before width, each as high byte then low byte, so 480 becomes 0x01 0xE0 and 640
  // becomes 0x02 0x80; only the low 16 bits of each survive.
  jpeg += static_cast<char>(height >> 8);
  jpeg += static_cast<char>(height & 0xFF);
  jpeg += static_cast<char>(width >> 8);
  jpeg += static_cast<char>(width & 0xFF);
  jpeg += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  jpeg += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
  // Pads with zero bytes up to the wanted file size, so the tally sees exactly the given count
  // (900 for b.jpg).
  jpeg.resize(bytes, '\0');
  return jpeg;
}

// Writes the three pictures, joins the rows into table.htm with a CRLF after each, and runs the
// binary with the flags. It then expects exit 0, the banner and file name, every row's probe lines
// in row order, the kB report, and the page rewritten row by row.
void RunTable(const std::vector<std::string>& flags, const std::vector<Row>& rows) {
  TempDir dir;
  WriteFileBytes(dir / "a.gif", Gif(32, 16, 600));
  WriteFileBytes(dir / "b.jpg", JpegOf(640, 480, 900));
  std::filesystem::create_directory(dir / "images");
  WriteFileBytes(dir / "images/space.gif", Gif(1, 1, 43));
  std::string page, expectedPage, probeLines;
  // Summed bytes before conversion: WithoutFlags adds 600 + 1500 + 600 = 2700, which KbFigure
  // turns into the printed figure.
  int64_t total = 0;
  for (const Row& row : rows) {
    page += std::string(row.before) + "\r\n";
    expectedPage += std::string(row.after) + "\r\n";
    probeLines += row.probeLines;
    total += row.added;
  }
  WriteFileBytes(dir / "table.htm", page);
  RunResult result = RunOstrabel(dir.Path(), flags);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " table.htm\r\n" + probeLines + Report(KbFigure(total)));
  EXPECT_EQ(ReadFileBytes(dir / "table.htm"), expectedPage);
}

// Expected probe lines: two spaces, the src as written, then the measured size or "not found",
// each ended by CRLF.
constexpr const char* A = "  a.gif (32 x 16)\r\n";
constexpr const char* B = "  b.jpg (640 x 480)\r\n";
constexpr const char* X = "  x.gif not found\r\n";
constexpr const char* SPACE = "  images/space.gif (1 x 1)\r\n";

// Given sizes stay and missing ones are measured. A missing file leaves an absent size empty. A
// tag without src becomes src="" and prints an empty name. Other attributes follow border
// unchanged.
TEST(Tables, WithoutFlags) {
  RunTable(
      {},
      {
          {R"(<img src="a.gif">)", R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)",
           A, 600},
          {R"(<img src="x.gif" width="10">)",
           R"(<IMG src="x.gif" width="10" height="" alt="" border="0">)", X, 0},
          {R"(<img src="x.gif" width="10" height="20">)",
           R"(<IMG src="x.gif" width="10" height="20" alt="" border="0">)", "", 0},
          {R"(<img >)", R"(<IMG src="" width="" height="" alt="" border="0">)", "   not found\r\n",
           0},
          {R"(<img src=a.gif><img src=b.jpg>)",
           R"(<IMG src="a.gif" width="32" height="16" alt="" border="0"><IMG src="b.jpg" width="640" height="480" alt="" border="0">)",
           "  a.gif (32 x 16)\r\n  b.jpg (640 x 480)\r\n", 1500},
          {R"(<img src="a.gif" width=10 height=20 align=left hspace="4">)",
           R"(<IMG src="a.gif" width="10" height="20" alt="" border="0" align=left hspace="4">)",
           "", 600},
      });
}

// Under /r, measured sizes replace given ones (a.gif 10 x 20 becomes 32 x 16). A missing file
// keeps its given sizes.
TEST(Tables, RetagAll) {
  RunTable(
      {"/r"},
      {
          {R"(<img src="a.gif" width=10 height=20>)",
           R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)", A, 600},
          {R"(<img src="images/space.gif" width=1 height=1>)",
           R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", "", 43},
          {R"(<img src="myspace.gif" width=5 height=5>)",
           R"(<IMG src="myspace.gif" width="5" height="5" alt="" border="0">)", "", 0},
          {R"(<img src="x.gif" width=10 height=20>)",
           R"(<IMG src="x.gif" width="10" height="20" alt="" border="0">)", X, 0},
          {R"(<img src="images/space.gif">)",
           R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", SPACE, 43},
      });
}

// Under /A an empty or absent alt is filled from the src, cut at its last dot and then after its
// last '/': "pics.old/b" gives "pics" and "pics\b.gif" gives "pics\b". Names reading "space" in
// any case give an empty alt, and a non-empty alt stays.
TEST(Tables, AltFromName) {
  RunTable({"/A"},
           {
               {R"(<img src="pics/b.gif" width=1 height=2>)",
                R"(<IMG src="pics/b.gif" width="1" height="2" alt="b" border="0">)", "", 0},
               {R"(<img src="../b.gif" width=1 height=1>)",
                R"(<IMG src="../b.gif" width="1" height="1" alt="b" border="0">)", "", 0},
               {R"(<img src="pics\b.gif" width=1 height=1>)",
                R"(<IMG src="pics\b.gif" width="1" height="1" alt="pics\b" border="0">)", "", 0},
               {R"(<img src="pics.old/b" width=1 height=1>)",
                R"(<IMG src="pics.old/b" width="1" height="1" alt="pics" border="0">)", "", 0},
               {R"(<img src="b" width=1 height=1>)",
                R"(<IMG src="b" width="1" height="1" alt="b" border="0">)", "", 0},
               {R"(<img src="Space.GIF" width=1 height=1>)",
                R"(<IMG src="Space.GIF" width="1" height="1" alt="" border="0">)", "", 0},
               {R"(<img src="space.jpg" width=1 height=1>)",
                R"(<IMG src="space.jpg" width="1" height="1" alt="" border="0">)", "", 0},
               {R"(<img src="myspace.gif" width=1 height=1>)",
                R"(<IMG src="myspace.gif" width="1" height="1" alt="myspace" border="0">)", "", 0},
               {R"(<img src="a.gif" alt="Logo" width=1 height=1>)",
                R"(<IMG src="a.gif" width="1" height="1" alt="Logo" border="0">)", "", 600},
               {R"(<img src="a.gif" alt="" width=1 height=1>)",
                R"(<IMG src="a.gif" width="1" height="1" alt="a" border="0">)", "", 600},
               {R"(<img width=1 height=1>)",
                R"(<IMG src="" width="1" height="1" alt="" border="0">)", "", 0},
               {R"(<img src="b.jpg">)",
                R"(<IMG src="b.jpg" width="640" height="480" alt="b" border="0">)", B, 900},
           });
}

// The rows expect /a with /R to act like /A with /r: sizes are remeasured, a given alt and border
// stay, and space.gif keeps an empty alt.
TEST(Tables, RetagAllAndAltFromName) {
  RunTable({"/a", "/R"},
           {
               {R"(<img src="a.gif" width=10 height=20>)",
                R"(<IMG src="a.gif" width="32" height="16" alt="a" border="0">)", A, 600},
               {R"(<img src="images/space.gif" width=1 height=1>)",
                R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", "", 43},
               {R"(<img src="b.jpg" alt="Photo" width=1 height=1 border=2>)",
                R"(<IMG src="b.jpg" width="640" height="480" alt="Photo" border="2">)", B, 900},
           });
}

}  // namespace
}  // namespace ostrabel::test
