// Failures that only a user without every right meets. As root the binary runs as nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

// Each test runs the binary with fewer rights than the test process has, so permission bits set by
// Put decide what it may read or write.
class PermissionsTest : public testing::Test {
 protected:
  // The folder is opened to every user so that, run as uid 65534, the binary can still list it and
  // create files in it; only each file's own mode then limits access.
  PermissionsTest() { chmod(dir_.Path().c_str(), 0777); }
  void SetUp() override { OSTRABEL_LINUX_BINARY_ONLY("setpriv and permission bits"); }
  RunResult RunUnprivileged() {
    RunOptions options;
    if (geteuid() == 0) {
      // As root, setpriv sets the real and effective user and group to 65534 and drops the
      // supplementary groups before starting the binary; under any other user no prefix is added
      // and the run keeps that user's rights.
      options.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    RunResult result = RunOstrabel(dir_.Path(), {}, options);
    result.output = MaskLocation(result.output);
    return result;
  }
  void Put(const std::string& name, const std::string& bytes, mode_t mode) {
    WriteFileBytes(dir_ / name, bytes);
    chmod((dir_ / name).c_str(), mode);
  }
  TempDir dir_;
};

TEST_F(PermissionsTest, AnUnreadablePictureEndsTheRunAndKeepsTheDocument) {
  Put("page.htm", "<img src=secret.gif>", 0666);
  // Mode 0 leaves the picture unreadable to the unprivileged run, while the document, at 0666,
  // stays readable and writable.
  Put("secret.gif", std::string("GIF89a\x01\x00\x01\x00", 10), 0);
  RunResult result = RunUnprivileged();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            kBanner + " page.htm\r\n" + FailureReport("EInOutError", "Dateizugriff verweigert"));
  EXPECT_EQ(ReadFileBytes(dir_ / "page.htm"), "<img src=secret.gif>");
}

TEST_F(PermissionsTest, ADocumentOfAnotherUserIsReadOnlyToUs) {
  // Only as root are the files Put creates owned by someone other than the run's user; 0644 then
  // lets the run read the document but not write it.
  if (geteuid() != 0) GTEST_SKIP() << "needs a document owned by another user";
  Put("theirs.htm", "<img src=x.gif width=1 height=1>", 0644);
  RunResult result = RunUnprivileged();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            kBanner + " theirs.htm\r\n" + FailureReport("EInOutError", "Dateizugriff verweigert"));
  EXPECT_EQ(ReadFileBytes(dir_ / "theirs.htm"), "<img src=x.gif width=1 height=1>");
}

}  // namespace
}  // namespace ostrabel::test
