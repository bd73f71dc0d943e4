// Exhausted memory ends the run with its own report, and the document keeps its content.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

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

}  // namespace
}  // namespace ostrabel::test
