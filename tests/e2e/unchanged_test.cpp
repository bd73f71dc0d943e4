// A document whose bytes would not change is not written again: it keeps its inode and its
// modification time, yet a run reports exactly what it reports for a document it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

const std::string kFinished =
    "<p><IMG src=\"a.gif\" width=\"32\" height=\"16\" alt=\"\" border=\"0\"></p>\r\n";

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(Unchanged, AFinishedDocumentKeepsItsInodeAndTime) {
  OSTRABEL_LINUX_BINARY_ONLY("inode numbers and nanosecond times");
  TempDir dir;
  WriteFileBytes(dir / "a.gif", Gif(32, 16, 600));
  WriteFileBytes(dir / "page.htm", kFinished);
  // An old time, so a write now could not leave it as it was.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "page.htm").c_str(), old, 0), 0);
  const struct stat before = StatOf(dir / "page.htm");
  const RunResult result = RunOstrabel(dir.Path(), {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " page.htm\r\n" + Report("0.59"));
  const struct stat after = StatOf(dir / "page.htm");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(ReadFileBytes(dir / "page.htm"), kFinished);
}

TEST(Unchanged, AReadOnlyFinishedDocumentIsStillRefused) {
  OSTRABEL_LINUX_BINARY_ONLY("permission bits");
  TempDir dir;
  WriteFileBytes(dir / "a.gif", Gif(32, 16, 600));
  WriteFileBytes(dir / "page.htm", kFinished);
  ASSERT_EQ(chmod((dir / "page.htm").c_str(), 0444), 0);
  const RunResult result = RunOstrabel(dir.Path(), {});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(MaskLocation(result.output),
            kBanner + " page.htm\r\n" + FailureReport("EInOutError", "Dateizugriff verweigert"));
}

}  // namespace
}  // namespace ostrabel::test
