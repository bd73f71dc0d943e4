// Only the IMG tags change, through the real binary: each line keeps its own end, the last line
// gets none it did not have, the SUB tail stays, a tag over lines of any end is completed where it
// stood, and a page with nothing to complete is not written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

const std::string kA = R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)";
const std::string kAx = R"(<IMG src="a.gif" width="32" height="16" alt="x" border="0">)";

TEST(LineEnds, EveryByteButTheTagsStaysAndUnchangedPagesAreNotWritten) {
  OSTRABEL_LINUX_BINARY_ONLY("modification times to the nanosecond");
  const struct {
    const char* what;
    std::string before;
    std::string after;  // empty: not written
    const char* probes;
  } rows[] = {
      {"LF lines", "<p>\n<img src=a.gif>\n</p>\n", "<p>\n" + kA + "\n</p>\n",
       "  a.gif (32 x 16)\r\n"},
      {"lone CR lines", "<p>\r<img src=a.gif>\r</p>\r", "<p>\r" + kA + "\r</p>\r",
       "  a.gif (32 x 16)\r\n"},
      {"CR LF lines", "<p>\r\n<img src=a.gif>\r\n", "<p>\r\n" + kA + "\r\n",
       "  a.gif (32 x 16)\r\n"},
      {"mixed lines, no end at the last", "a\n<img src=a.gif>\rb\r\nc", "a\n" + kA + "\rb\r\nc",
       "  a.gif (32 x 16)\r\n"},
      {"a SUB tail", "<img src=a.gif>\n\x1A<img src=a.gif>\r\n", kA + "\n\x1A<img src=a.gif>\r\n",
       "  a.gif (32 x 16)\r\n"},
      {"a tag over CR LF lines", "<img\r\n  src=a.gif\r\n  alt=x>\r\n", kAx + "\r\n",
       "  a.gif (32 x 16)\r\n"},
      {"a tag over lone CR lines", "<img\rsrc=a.gif\ralt=x>\r", kAx + "\r",
       "  a.gif (32 x 16)\r\n"},
      {"a tag over LF lines", "<img\nsrc=a.gif\nalt=x>", kAx, "  a.gif (32 x 16)\r\n"},
      {"no IMG, LF lines", "<p>text</p>\n", "", ""},
      {"no IMG, no end at the last line", "text", "", ""},
      {"a finished LF page", "<p>" + kA + "</p>\n", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    WriteFileBytes(dir / "a.gif", Gif(32, 16, 600));
    WriteFileBytes(dir / "page.htm", row.before);
    // An old time, so a write now could not leave it as it was.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "page.htm").c_str(), old, 0), 0);
    const RunResult result = RunOstrabel(dir.Path(), {});
    EXPECT_EQ(result.status, 0);
    const bool counted = !row.after.empty() || row.before.find("<IMG") != std::string::npos;
    EXPECT_EQ(result.output,
              kBanner + " page.htm\r\n" + row.probes + Report(counted ? "0.59" : "0.00"));
    EXPECT_TRUE(ReadFileBytes(dir / "page.htm") == (row.after.empty() ? row.before : row.after));
    struct stat info {};
    ASSERT_EQ(stat((dir / "page.htm").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec == 1000000000, row.after.empty());
  }
}

}  // namespace
}  // namespace ostrabel::test
