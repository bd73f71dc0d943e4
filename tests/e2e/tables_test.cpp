// The rewriting tables run end to end: real picture files, the real binary, the flags given on
// the command line, and the probe lines and kB figure it prints.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

struct Row {
  const char* before;
  const char* after;
  const char* probeLines;  // what the run prints for the row, in order
  int64_t added;
};

// a.gif: 32 x 16 in 600 bytes; b.jpg: 640 x 480 in 900 bytes; images/space.gif: 1 x 1 in 43.
void RunTable(const std::vector<std::string>& flags, const std::vector<Row>& rows,
              const std::string& kbFigure) {
  TempDir dir;
  WriteFileBytes(dir / "a.gif", Gif(32, 16, 600));
  WriteFileBytes(dir / "b.jpg", Jpeg(640, 480, 900));
  std::filesystem::create_directory(dir / "images");
  WriteFileBytes(dir / "images/space.gif", Gif(1, 1, 43));
  std::string page, expectedPage, probeLines;
  for (const Row& row : rows) {
    page += std::string(row.before) + "\r\n";
    expectedPage += std::string(row.after) + "\r\n";
    probeLines += row.probeLines;
  }
  WriteFileBytes(dir / "table.htm", page);
  RunResult result = RunOstrabel(dir.Path(), flags);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " table.htm\r\n" + probeLines + Report(kbFigure));
  EXPECT_EQ(ReadFileBytes(dir / "table.htm"), expectedPage);
}

constexpr const char* A = "  a.gif (32 x 16)\r\n";
constexpr const char* B = "  b.jpg (640 x 480)\r\n";
constexpr const char* X = "  x.gif not found\r\n";
constexpr const char* SPACE = "  images/space.gif (1 x 1)\r\n";

TEST(Tables, WithoutFlags) {
  RunTable(
      {},
      {
          {R"(<img src="a.gif">)", R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)",
           A, 600},
          {R"(<img src="x.gif" width="10">)",
           R"(<IMG src="x.gif" width="" height="" alt="" border="0">)", X, 0},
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
      },
      // 600 + 1500 + 600 = 2700 bytes; / 1024 = 2.637
      "2.64");
}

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
           R"(<IMG src="x.gif" width="" height="" alt="" border="0">)", X, 0},
          {R"(<img src="images/space.gif">)",
           R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", SPACE, 43},
      },
      // 600 + 43 + 43 = 686 bytes; / 1024 = 0.670
      "0.67");
}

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
           },
           // 600 + 600 + 900 = 2100 bytes; / 1024 = 2.051
           "2.05");
}

TEST(Tables, RetagAllAndAltFromName) {
  RunTable({"/a", "/R"},
           {
               {R"(<img src="a.gif" width=10 height=20>)",
                R"(<IMG src="a.gif" width="32" height="16" alt="a" border="0">)", A, 600},
               {R"(<img src="images/space.gif" width=1 height=1>)",
                R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", "", 43},
               {R"(<img src="b.jpg" alt="Photo" width=1 height=1 border=2>)",
                R"(<IMG src="b.jpg" width="640" height="480" alt="Photo" border="2">)", B, 900},
           },
           // 600 + 43 + 900 = 1543 bytes; / 1024 = 1.507
           "1.51");
}

}  // namespace
}  // namespace ostrabel::test
