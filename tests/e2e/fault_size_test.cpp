// Documents at the edges of size: a file system that fills up while the new content is written,
// a document of 1 GB, and one with a million IMG tags.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

// Runs the binary on a copy of `stage` inside a small tmpfs of its own (a private mount
// namespace, so nothing outside sees it) and copies what the file system holds afterwards to
// `after`. Status 200 means no tmpfs could be mounted here.
RunResult RunInTmpfs(const std::string& stage, const std::string& mountPoint,
                     const std::string& after, const std::string& size) {
  // Without the right to make a mount namespace (no CAP_SYS_ADMIN) unshare itself fails.
  if (std::system("unshare -m true >/dev/null 2>&1") != 0) {
    RunResult refused;
    refused.status = 200;
    return refused;
  }
  const std::string script = "mount -t tmpfs -o size=" + size +
                             " tmpfs \"$MNT\" 2>/dev/null || exit 200\n"
                             "cp -a \"$STAGE\"/. \"$MNT\"/ && cd \"$MNT\" || exit 201\n"
                             "\"$1\"\nstatus=$?\n"
                             "cp -a \"$MNT\"/. \"$AFTER\"/ || exit 202\n"
                             "exit $status\n";
  RunOptions options;
  options.prefix = {"env",
                    "MNT=" + mountPoint,
                    "STAGE=" + stage,
                    "AFTER=" + after,
                    "unshare",
                    "-m",
                    "sh",
                    "-c",
                    script,
                    "sh"};
  RunResult result = RunOstrabel(stage, {}, options);
  result.output = MaskLocation(result.output);
  return result;
}

TEST(FaultSize, ATmpfsFillingUpKeepsTheOldDocumentAndNoTemporaryFile) {
  OSTRABEL_LINUX_BINARY_ONLY("a tmpfs in a private mount namespace");
  std::string page;
  while (page.size() < 40000) page += "<img src=x.gif width=1 height=1>\r\n";
  TempDir stage, mountPoint, after;
  WriteFileBytes(stage / "big.htm", page);
  // 64 kB hold the old document but not the new one beside it.
  RunResult result = RunInTmpfs(stage.Path(), mountPoint.Path(), after.Path(), "64k");
  if (result.status == 200) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            kBanner + " big.htm\r\n" + FailureReport("EInOutError", "E/A-Fehler 112"));
  EXPECT_EQ(Snapshot(after.Path()), (std::map<std::string, std::string>{{"big.htm", page}}));

  // With room for both, the same document is rewritten there: the tmpfs itself is no obstacle.
  TempDir roomy;
  result = RunInTmpfs(stage.Path(), mountPoint.Path(), roomy.Path(), "1m");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " big.htm\r\n" + Report("0.00"));
  std::string expected;
  for (size_t i = 0; i < page.size(); i += 34) {
    expected += "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">\r\n";
  }
  EXPECT_EQ(Snapshot(roomy.Path()), (std::map<std::string, std::string>{{"big.htm", expected}}));
}

TEST(FaultSize, ADocumentOf1GBWithoutTheMemoryForItIsKeptAsItWas) {
  // A document is read in one piece, so 1 GB needs at least 1 GB of memory (measured without a
  // limit: about 2 GB at the peak, and the new content is written out in full). Under an
  // address-space limit below that, the run ends with its report and the sparse file is
  // untouched.
  OSTRABEL_LINUX_BINARY_ONLY("prlimit");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("it reserves more address space than the limit");
  TempDir dir;
  const std::string name = dir / "huge.htm";
  WriteFileBytes(name, "");
  ASSERT_EQ(truncate(name.c_str(), int64_t{1} << 30), 0);
  struct stat before;
  ASSERT_EQ(stat(name.c_str(), &before), 0);
  RunOptions limited;
  limited.prefix = {"prlimit", "--as=800000000", "--"};
  RunResult result = RunOstrabel(dir.Path(), {}, limited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(MaskLocation(result.output),
            kBanner + " huge.htm\r\n" + FailureReport("EOutOfMemory", "Zu wenig Arbeitsspeicher"));
  struct stat now;
  ASSERT_EQ(stat(name.c_str(), &now), 0);
  EXPECT_EQ(now.st_size, int64_t{1} << 30);
  EXPECT_EQ(now.st_blocks, before.st_blocks) << "still sparse: nothing was written";
  EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

TEST(FaultSize, AMillionTagsOnOneLine) {
  const std::string tag = "<img src=x.gif width=1 height=1>";
  const std::string rewritten =
      "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">";
  std::string page, expected;
  page.reserve(tag.size() * 1000000);
  expected.reserve(rewritten.size() * 1000000);
  for (int i = 0; i < 1000000; ++i) {
    page += tag;
    expected += rewritten;
  }
  TempDir dir;
  WriteFileBytes(dir / "many.htm", page);
  RunResult result = RunOstrabel(dir.Path(), {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " many.htm\r\n" + Report("0.00"));
  EXPECT_TRUE(ReadFileBytes(dir / "many.htm") == expected);
  EXPECT_EQ(Snapshot(dir.Path()).size(), 1u);
}

}  // namespace
}  // namespace ostrabel::test
