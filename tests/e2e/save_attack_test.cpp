// Another user who may write in the folder a privileged run works in must not be able to turn the
// run against files it has no right to: not with a symbolic link laid out beforehand, not by
// swapping a name or a folder between the read and the save, and a change another process makes
// meanwhile is never overwritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "e2e/file_systems.h"
#include "e2e/observe.h"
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

// Another program that saves a page between the run's read and its save, without a lock and
// without changing its size, within the same second, on a file system whose times are whole
// seconds: size, inode and change time all match, yet the run sees the change by the bytes, ends
// with code 32 and leaves the other program's version as it is.
// Some 30 ms into the next second: file times come from a clock that lags by a tick or so.
void WaitForANewSecond() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::this_thread::sleep_for(std::chrono::nanoseconds(1000000000 - now.tv_nsec + 30000000));
}

struct ChangeCase {
  const char* what;
  std::optional<FsKind> kind;
  bool hardLinked;  // the in-place path, else the replaced one
};

const ChangeCase kChangeCases[] = {
    {"whole-second times, replaced", FsKind::kExt4WholeSeconds, false},
    {"whole-second times, in place", FsKind::kExt4WholeSeconds, true},
    {"nanosecond times, replaced", std::nullopt, false},
};

TEST(ChangeSeen, ASameSizeSaveInTheSameSecondIsSeenAndKept) {
  OSTRABEL_LINUX_BINARY_ONLY("the pause before the save, a loop image");
  const std::string page = "<img src=x.gif> first version\r\n";
  const std::string theirs = "<img src=x.gif> other version\r\n";
  ASSERT_EQ(page.size(), theirs.size());
  for (const ChangeCase& row : kChangeCases) {
    SCOPED_TRACE(row.what);
    std::unique_ptr<MountedFs> fs;
    TempDir plain;
    std::string folder = plain.Path();
    if (row.kind) {
      fs = std::make_unique<MountedFs>(*row.kind, 16);
      if (!fs->Refusal().empty()) {
        std::printf("skipped: %s: %s\n", row.what, fs->Refusal().c_str());
        continue;
      }
      folder = fs->Path();
    }
    WriteFileBytes(folder + "/x.gif", Gif(32, 16));
    // The other program's save must fall in the second the page was written in, or the change
    // time alone would tell; a round that straddles two seconds is tried again.
    bool sameSecond = false;
    for (int round = 0; round < 5 && !sameSecond; ++round) {
      unlink((folder + "/page.htm").c_str());
      unlink((folder + "/page.link").c_str());
      WaitForANewSecond();
      WriteFileBytes(folder + "/page.htm", page);
      if (row.hardLinked) {
        ASSERT_EQ(link((folder + "/page.htm").c_str(), (folder + "/page.link").c_str()), 0);
      }
      const struct stat written = LinkStat(folder + "/page.htm");
      struct stat changed {};
      const RunResult result = RunPaused(folder, [&] {
        // An editor's save: the same file, written over, no lock.
        const int handle = open((folder + "/page.htm").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(pwrite(handle, theirs.data(), theirs.size(), 0),
                  static_cast<ssize_t>(theirs.size()));
        close(handle);
        changed = LinkStat(folder + "/page.htm");
      });
      if (row.kind && changed.st_ctim.tv_sec != written.st_ctim.tv_sec) continue;
      sameSecond = true;
      if (row.kind) {
        // What a look at the file tells: nothing changed.
        EXPECT_EQ(changed.st_ctim.tv_nsec, written.st_ctim.tv_nsec);
        EXPECT_EQ(changed.st_size, written.st_size);
      }
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.output, kBanner + " page.htm\r\n  x.gif (32 x 16)\r\n" +
                                   FailureReport("EInOutError", "E/A-Fehler 32"));
      EXPECT_EQ(ReadFileBytes(folder + "/page.htm"), theirs);
    }
    EXPECT_TRUE(sameSecond) << "no round kept within one second";
  }
}

// A picture is opened only as a regular file, by the same lookup that found it, and a picture
// reached through a symbolic link follows the owner rule of documents: the link's owner is the
// runner or the owner of what it leads to. Otherwise it is "not found" and nothing is tallied,
// so a run as root neither measures a file its user may not read nor opens a device.
// Owner of a symbolic link, without following it.
void OwnLink(const std::string& path, uid_t owner) {
  ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
}

struct LinkCase {
  const char* what;
  // Lays out, in `site` (owned by nobody) and `privateFolder` (root's, 0700), the picture
  // `pic.gif` or `pics/pic.gif` the page names.
  std::function<void(const std::string& site, const std::string& privateFolder)> prepare;
  const char* name;  // as the page names it
  bool followed;
};

const LinkCase kLinkCases[] = {
    {"nobody's link to root's private file",
     [](const std::string& site, const std::string& privateFolder) {
       ASSERT_EQ(symlink((privateFolder + "/secret.gif").c_str(), (site + "/pic.gif").c_str()), 0);
       OwnLink(site + "/pic.gif", kOtherUser);
     },
     "pic.gif", false},
    {"nobody's link to root's private folder",
     [](const std::string& site, const std::string& privateFolder) {
       ASSERT_EQ(symlink(privateFolder.c_str(), (site + "/pics").c_str()), 0);
       OwnLink(site + "/pics", kOtherUser);
     },
     "pics/secret.gif", false},
    {"nobody's link to nobody's link to root's private file",
     [](const std::string& site, const std::string& privateFolder) {
       ASSERT_EQ(symlink((privateFolder + "/secret.gif").c_str(), (site + "/hop.gif").c_str()), 0);
       OwnLink(site + "/hop.gif", kOtherUser);
       ASSERT_EQ(symlink("hop.gif", (site + "/pic.gif").c_str()), 0);
       OwnLink(site + "/pic.gif", kOtherUser);
     },
     "pic.gif", false},
    {"root's own link to its private file (the runner's)",
     [](const std::string& site, const std::string& privateFolder) {
       ASSERT_EQ(symlink((privateFolder + "/secret.gif").c_str(), (site + "/pic.gif").c_str()), 0);
     },
     "pic.gif", true},
    {"nobody's link to nobody's own picture",
     [](const std::string& site, const std::string&) {
       WriteFileBytes(site + "/own.gif", Gif(20, 10));
       ASSERT_EQ(chown((site + "/own.gif").c_str(), kOtherUser, kOtherGroup), 0);
       ASSERT_EQ(symlink("own.gif", (site + "/pic.gif").c_str()), 0);
       OwnLink(site + "/pic.gif", kOtherUser);
     },
     "pic.gif", true},
};

TEST(PictureLookup, ALinkFollowsTheOwnerRule) {
  OSTRABEL_LINUX_BINARY_ONLY("symbolic links of another user");
  if (geteuid() != 0) GTEST_SKIP() << "the rule protects a run as root from another user";
  for (const LinkCase& row : kLinkCases) {
    SCOPED_TRACE(row.what);
    TempDir top;
    chmod(top.Path().c_str(), 0755);
    const std::string site = top / "site", privateFolder = top / "private";
    ASSERT_EQ(mkdir(site.c_str(), 0755), 0);
    ASSERT_EQ(chown(site.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(mkdir(privateFolder.c_str(), 0700), 0);
    WriteFileBytes(privateFolder + "/secret.gif", Gif(640, 480, 2048));
    chmod((privateFolder + "/secret.gif").c_str(), 0600);
    row.prepare(site, privateFolder);
    const std::string tag = std::string("<img src=\"") + row.name + "\">\r\n";
    WriteFileBytes(site + "/page.htm", tag);
    const RunResult result = RunBounded(site);
    EXPECT_EQ(result.status, 0);
    if (row.followed) {
      EXPECT_EQ(result.output.find(" not found"), std::string::npos) << result.output;
    } else {
      EXPECT_EQ(result.output,
                kBanner + " page.htm\r\n  " + row.name + " not found\r\n" + Report("0.00"));
      EXPECT_EQ(ReadFileBytes(site + "/page.htm"),
                std::string("<IMG src=\"") + row.name +
                    "\" width=\"\" height=\"\" alt=\"\" border=\"0\">\r\n");
    }
  }
}

// A name that another user flips between a GIF and a link to a device, as fast as it can, while
// runs measure it in many documents: the device is never opened (inotify sees every open of its
// node; a lookup that only finds it does not count).
TEST(PictureLookup, ANameFlippedToADeviceNeverOpensTheDevice) {
  OSTRABEL_LINUX_BINARY_ONLY("device nodes and inotify");
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  TempDir dir;
  // A device of the test's own: the null device's numbers under a name only this test watches.
  const std::string devices = dir / "dev", device = devices + "/device";
  ASSERT_EQ(mkdir(devices.c_str(), 0755), 0);
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod refused: " << std::strerror(errno);
  }
  TreeWatch opens(devices, IN_OPEN);
  ASSERT_EQ(opens.Refusal(), "");
  const std::string site = dir / "site";
  ASSERT_EQ(mkdir(site.c_str(), 0755), 0);
  for (int d = 0; d < 40; ++d) {
    WriteFileBytes(site + "/page" + std::to_string(d) + ".htm", "<img src=pic.gif>\r\n");
  }
  WriteFileBytes(dir / "gif", Gif(32, 16));
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    const std::string gifLink = dir / "as-gif", deviceLink = dir / "as-device";
    for (bool toDevice = false; !stop; toDevice = !toDevice) {
      const std::string& from = toDevice ? deviceLink : gifLink;
      unlink(from.c_str());
      if (toDevice) {
        symlink(device.c_str(), from.c_str());
      } else {
        link((dir / "gif").c_str(), from.c_str());
      }
      rename(from.c_str(), (site + "/pic.gif").c_str());
      // Each state long enough for lookups to meet it, short enough to change under them.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  int runs = 0, measured = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < deadline) {
    // A look, so the pages keep their tags without sizes and every run measures again.
    const RunResult result = RunBounded(site, {"/n"});
    ++runs;
    for (size_t at = result.output.find("(32 x 16)"); at != std::string::npos;
         at = result.output.find("(32 x 16)", at + 1)) {
      ++measured;
    }
    // Every look finds the tags still to complete.
    EXPECT_EQ(result.status, 3) << result.output;
  }
  stop = true;
  flipper.join();
  int deviceOpens = 0;
  for (const std::string& event : opens.Events()) {
    if (event.rfind("device:", 0) == 0) ++deviceOpens;
  }
  std::printf("%d runs, %d measurements of the GIF, %d opens of the device\n", runs, measured,
              deviceOpens);
  EXPECT_GT(measured, 0);
  EXPECT_EQ(deviceOpens, 0);
}

}  // namespace
}  // namespace ostrabel::test
