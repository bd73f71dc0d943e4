// Exhausted memory ends the run with its own report, and the document keeps its content; a page
// whose every line grows is rewritten within twice its own size plus 16 MiB.
#include <gtest/gtest.h>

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

TEST(Memory, APageWhoseEveryTagGrowsIsRewrittenWithinTwiceItsSizeAnd16MiB) {
  OSTRABEL_LINUX_BINARY_ONLY("prlimit");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("it reserves more address space than the limit");
  TempDir dir;
  WriteFileBytes(dir / "a.gif", Gif(1, 1));
  // 24 MB in, about 40 MB out: holding both, or a record per changed line, does not fit.
  const size_t lines = 700000;
  std::string page, expected;
  page.reserve(lines * 34);
  expected.reserve(lines * 57);
  for (size_t i = 0; i < lines; ++i) {
    page += "<img src=a.gif width=1 height=1>\r\n";
    expected += "<IMG src=\"a.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">\r\n";
  }
  WriteFileBytes(dir / "grow.htm", page);
  RunOptions limited;
  // Address space, which is more than the resident memory the bound speaks of.
  const size_t limit = 2 * page.size() + (16 << 20);
  limited.prefix = {"prlimit", "--as=" + std::to_string(limit), "--"};
  RunResult result = RunOstrabel(dir.Path(), {}, limited);
  EXPECT_EQ(result.status, 0) << result.output.substr(0, 2000);
  EXPECT_TRUE(ReadFileBytes(dir / "grow.htm") == expected);
  // The spill file had no name: nothing is left beside the page.
  EXPECT_EQ(StrayFiles(dir.Path(), {"a.gif", "grow.htm"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace ostrabel::test
