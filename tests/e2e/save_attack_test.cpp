// Another user who may write in the folder a privileged run works in must not be able to turn the
// run against files it has no right to: not with a symbolic link laid out beforehand, not by
// swapping a name or a folder between the read and the save, and a change another process makes
// meanwhile is never overwritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "e2e/save_support.h"

namespace ostrabel::test {
namespace {

const std::string kOld = "<img src=x.gif>\r\n";
const std::string kNew = "<IMG src=\"x.gif\" width=\"\" height=\"\" alt=\"\" border=\"0\">\r\n";
const std::string kSecret = "<img src=root-only.gif>\r\n";

// A web root anybody may write to, and a folder only root may enter.
struct Scene {
  TempDir web;
  TempDir secret;
  std::string Web(const std::string& name) const { return web / name; }
  std::string Secret(const std::string& name) const { return secret / name; }
  void Put(const std::string& path, const std::string& bytes, uid_t owner, mode_t mode) const {
    WriteFileBytes(path, bytes);
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
  // A symbolic link as the other user would make it.
  void Link(const std::string& target, const std::string& path) const {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
    ASSERT_EQ(lchown(path.c_str(), kOtherUser, kOtherGroup), 0) << path;
  }
};

struct Attack {
  const char* what;
  std::function<void(Scene&)> prepare;
  std::function<void(Scene&)> atPause;  // empty: the attack is all laid out before the run
  std::function<void(const Scene&, const RunResult&)> check;
};

const std::string kDenied = FailureReport("EInOutError", "Dateizugriff verweigert");
const std::string kChanged = FailureReport("EInOutError", "E/A-Fehler 32");

const Attack kAttacks[] = {
    {"a link another user owns, pointing at a root-only file",
     [](Scene& s) { s.Link(s.Secret("root.htm"), s.Web("page.htm")); },
     {},
     [](const Scene& s, const RunResult& r) {
       EXPECT_EQ(r.status, 1);
       EXPECT_EQ(r.output, kBanner + " page.htm\r\n" + kDenied);
       EXPECT_TRUE(S_ISLNK(LinkStat(s.Web("page.htm")).st_mode));
     }},
    {"the document swapped for a link to a root-only file after the read",
     [](Scene& s) { s.Put(s.Web("page.htm"), kOld, kOtherUser, 0644); },
     [](Scene& s) {
       s.Link(s.Secret("root.htm"), s.Web("swap"));
       ASSERT_EQ(rename(s.Web("swap").c_str(), s.Web("page.htm").c_str()), 0);
     },
     [](const Scene& s, const RunResult& r) {
       EXPECT_EQ(r.status, 1);
       EXPECT_EQ(r.output, kBanner + " page.htm\r\n  x.gif not found\r\n" + kChanged);
       EXPECT_TRUE(S_ISLNK(LinkStat(s.Web("page.htm")).st_mode));
     }},
    {"a folder on the way to the document swapped for a link after the read",
     [](Scene& s) {
       ASSERT_EQ(mkdir(s.Web("sub").c_str(), 0755), 0);
       ASSERT_EQ(chown(s.Web("sub").c_str(), kOtherUser, kOtherGroup), 0);
       s.Put(s.Web("sub/root.htm"), kOld, kOtherUser, 0666);
       // The site's own link, made by root.
       ASSERT_EQ(symlink("sub/root.htm", s.Web("page.htm").c_str()), 0);
     },
     [](Scene& s) {
       ASSERT_EQ(rename(s.Web("sub").c_str(), s.Web("sub.old").c_str()), 0);
       s.Link(s.secret.Path(), s.Web("sub"));
     },
     [](const Scene& s, const RunResult& r) {
       // The file that was read, wherever it went, gets the new content; nothing else does.
       EXPECT_EQ(r.status, 0);
       EXPECT_EQ(r.output, kBanner + " page.htm\r\n  x.gif not found\r\n" + Report("0.00"));
       EXPECT_EQ(ReadFileBytes(s.Web("sub.old/root.htm")), kNew);
     }},
    {"a line appended by another process between the read and the save",
     [](Scene& s) { s.Put(s.Web("page.htm"), kOld, 0, 0644); },
     [](Scene& s) {
       const int handle = open(s.Web("page.htm").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
       ASSERT_GE(handle, 0);
       // The run still holds the document: an exclusive lock must not be had.
       EXPECT_NE(flock(handle, LOCK_EX | LOCK_NB), 0) << "the document was not locked";
       ASSERT_EQ(write(handle, "appended\r\n", 10), 10);
       close(handle);
     },
     [](const Scene& s, const RunResult& r) {
       EXPECT_EQ(r.status, 1);
       EXPECT_EQ(r.output, kBanner + " page.htm\r\n  x.gif not found\r\n" + kChanged);
       EXPECT_EQ(ReadFileBytes(s.Web("page.htm")), kOld + "appended\r\n");
     }},
};

TEST(SaveAttack, NoneReachesAFileTheRunMustNotTouch) {
  OSTRABEL_LINUX_BINARY_ONLY("symbolic links, file owners and the test hook");
  if (geteuid() != 0) GTEST_SKIP() << "the attacks are on a run as root";
  for (const Attack& attack : kAttacks) {
    SCOPED_TRACE(attack.what);
    Scene scene;
    ASSERT_EQ(chmod(scene.web.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(scene.secret.Path().c_str(), 0700), 0);
    scene.Put(scene.Secret("root.htm"), kSecret, 0, 0600);
    const ino_t secretInode = LinkStat(scene.Secret("root.htm")).st_ino;
    attack.prepare(scene);
    std::function<void()> pause;
    if (attack.atPause) pause = [&] { attack.atPause(scene); };
    const RunResult result = RunPaused(scene.web.Path(), pause);
    attack.check(scene, result);
    // The root-only folder is exactly as it was: same file, same bytes, nothing added.
    EXPECT_EQ(Snapshot(scene.secret.Path()),
              (std::map<std::string, std::string>{{"root.htm", kSecret}}));
    EXPECT_EQ(LinkStat(scene.Secret("root.htm")).st_ino, secretInode);
  }
}

}  // namespace
}  // namespace ostrabel::test
