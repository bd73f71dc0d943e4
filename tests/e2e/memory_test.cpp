// Exhausted memory ends the run with its own report, and the document keeps its content; a page
// whose every line grows is rewritten within twice its own size plus 16 MiB.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/e2e_support.h"
#include "support/picture_builders.h"

namespace ostrabel::test {
namespace {

TEST(Memory, ExhaustedMemoryIsReportedAndTheDocumentKept) {
  OSTRABEL_LINUX_BINARY_ONLY("prlimit");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("it reserves more address space than the limit");
  TempDir dir;
  const std::string page(64 << 20, 'x');
  WriteFileBytes(dir / "huge.htm", page);
  RunOptions limited;
  // Less room than the page itself needs: the program alone fits in a fraction of it.
  limited.prefix = {"prlimit", "--as=48000000", "--"};
  RunResult result = RunOstrabel(dir.Path(), {}, limited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(MaskLocation(result.output),
            kBanner + " huge.htm\r\n" + FailureReport("EOutOfMemory", "Zu wenig Arbeitsspeicher"));
  EXPECT_TRUE(ReadFileBytes(dir / "huge.htm") == page);
}

// A page of `lines` lines, each an IMG tag the rewrite makes longer, and the page rewritten.
void GrowingPage(size_t lines, std::string& page, std::string& expected) {
  page.reserve(lines * 34);
  expected.reserve(lines * 57);
  for (size_t i = 0; i < lines; ++i) {
    page += "<img src=a.gif width=1 height=1>\r\n";
    expected += "<IMG src=\"a.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">\r\n";
  }
}

// Address space, which is more than the resident memory the bound speaks of.
std::vector<std::string> WithinTwiceThePageAnd16MiB(const std::string& page) {
  return {"prlimit", "--as=" + std::to_string(2 * page.size() + (16 << 20)), "--"};
}

TEST(Memory, APageWhoseEveryTagGrowsIsRewrittenWithinTwiceItsSizeAnd16MiB) {
  OSTRABEL_LINUX_BINARY_ONLY("prlimit");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("it reserves more address space than the limit");
  TempDir dir;
  WriteFileBytes(dir / "a.gif", Gif(1, 1));
  // 24 MB in, about 40 MB out: holding both, or a record per changed line, does not fit.
  std::string page, expected;
  GrowingPage(700000, page, expected);
  WriteFileBytes(dir / "grow.htm", page);
  RunResult result = RunOstrabel(dir.Path(), {}, {WithinTwiceThePageAnd16MiB(page)});
  EXPECT_EQ(result.status, 0) << result.output.substr(0, 2000);
  EXPECT_TRUE(ReadFileBytes(dir / "grow.htm") == expected);
  // The spill file had no name: nothing is left beside the page.
  EXPECT_EQ(StrayFiles(dir.Path(), {"a.gif", "grow.htm"}), std::vector<std::string>{});
}

TEST(Memory, APageInAFolderTheRunCannotWriteToSpillsIntoTheTemporaryFolder) {
  OSTRABEL_LINUX_BINARY_ONLY("prlimit, setpriv");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("it reserves more address space than the limit");
  if (geteuid() != 0) GTEST_SKIP() << "the run must be another user than the folder's owner";
  TempDir dir, temporary;
  WriteFileBytes(dir / "a.gif", Gif(1, 1));
  std::string page, expected;
  GrowingPage(470000, page, expected);  // 16 MB in: its edits alone need more than the limit
  WriteFileBytes(dir / "grow.htm", page);
  // nobody may write the page but not the folder (so it is saved in place), and owns the
  // temporary folder.
  ASSERT_EQ(chmod((dir / "grow.htm").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  ASSERT_EQ(chown(temporary.Path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(temporary.Path().c_str(), 0700), 0);
  std::vector<std::string> prefix = {"env", "TMPDIR=" + temporary.Path()};
  for (const std::string& word : WithinTwiceThePageAnd16MiB(page)) prefix.push_back(word);
  for (const char* word : {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"}) {
    prefix.push_back(word);
  }
  RunResult result = RunOstrabel(dir.Path(), {}, {prefix});
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(result.status, 0) << result.output.substr(0, 2000);
  EXPECT_TRUE(ReadFileBytes(dir / "grow.htm") == expected);
  EXPECT_EQ(StrayFiles(dir.Path(), {"a.gif", "grow.htm"}), std::vector<std::string>{});
  EXPECT_EQ(CountEntries(temporary.Path()), 0u);
}

}  // namespace
}  // namespace ostrabel::test
