// What a save keeps of each kind of document file: which way the new content goes in (a new file
// renamed over the old one, or the old file written in place) and what is kept of it (owner,
// group, mode, links, ACLs, attributes). A new kind of file, or something else a save must keep,
// is a row or a test here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "e2e/save_support.h"

namespace ostrabel::test {
namespace {

// The test puts this document on disk for most rows, and every row expects page.htm to hold kNew
// after the run. Neither has a line ending.
const std::string kOld = "<img src=x.gif width=1 height=1>";
const std::string kNew = "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">";

// The test derives this value from two lstat results, one before the run and one after. A new
// inode number means kAtomic, the same inode with a new modification second means kInPlace, and
// neither means kUntouched.
enum class Path {
  kAtomic,     // a new file: another inode under the name
  kInPlace,    // the same inode, written through
  kUntouched,  // nothing written: same inode and modification time
};

// This lets EXPECT_STREQ print the path taken and the path expected as words rather than enum
// values.
const char* PathName(Path path) {
  return path == Path::kAtomic ? "atomic" : path == Path::kInPlace ? "in place" : "untouched";
}

// Runs the binary as uid and gid 65534, which are kOtherUser and kOtherGroup, with no
// supplementary groups. The run then has only that user's rights over the folder and the file each
// row prepares.
const std::vector<std::string> kAsOtherUser = {"setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups", "--"};

// getxattr follows a symbolic link. Any failure, whether a missing attribute or a value over 4096
// bytes, gives the "(none)" marker that the checks compare against.
std::string Attribute(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t length = getxattr(path.c_str(), name, value, sizeof value);
  return length < 0 ? "(none)" : std::string(value, static_cast<size_t>(length));
}

// True only when std::system returns 0, that is, when the shell started and the command exited
// with status 0.
bool ShellOk(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The test calls unavailable first and skips the row on a non-empty reason. It then calls prepare
// on a fresh folder, runs the binary under prefix, compares the path actually taken with path, and
// finally calls keeps.
struct Kind {
  const char* what;
  // The reason the row cannot run here, or empty.
  std::function<std::string()> unavailable;
  // Must leave page.htm in the folder, because the test sets its times and stats it right
  // afterwards.
  std::function<void(const TempDir&)> prepare;
  std::vector<std::string> prefix;  // how the binary is run: as root, as nobody, without /proc
  Path path;
  // Row-specific checks. They run after the shared ones: content, mode, path taken and no leftover
  // entries.
  std::function<void(const TempDir&)> keeps;
};

// Owner and group are set before the mode, since chown may clear set-id bits. A failed ASSERT here
// returns only from Put, not from the calling lambda.
void Put(const TempDir& dir, const std::string& bytes, uid_t owner, gid_t group, mode_t mode) {
  WriteFileBytes(dir / "page.htm", bytes);
  ASSERT_EQ(chown((dir / "page.htm").c_str(), owner, group), 0);
  ASSERT_EQ(chmod((dir / "page.htm").c_str(), mode), 0);
}

std::string NoProc() {
  // The sanitizer runtime reads its options and its threads from /proc.
  if (kAddressSanitizer) return "a sanitizer build cannot run without /proc";
  // This probes with the same unshare and lazy umount that the row's prefix runs. A host that
  // refuses a private mount namespace therefore skips the row instead of failing it.
  return ShellOk("unshare -m --propagation private -- sh -c 'umount -l /proc'")
             ? ""
             : "no mount namespace here (unshare -m refused)";
}

// The unchanged row starts from this, so the binary finds nothing to rewrite and the file should
// keep its inode and modification time.
const std::string kFinished = kNew;

const Kind kKinds[] = {
    {"hard-linked: both names see the new content",
     [] { return std::string(); },
     [](const TempDir& dir) {
       Put(dir, kOld, 0, 0, 0644);
       // A second name for the same inode. A replacement would leave other-name.txt on the old
       // inode with the old content.
       ASSERT_EQ(link((dir / "page.htm").c_str(), (dir / "other-name.txt").c_str()), 0);
     },
     {},
     Path::kInPlace,
     [](const TempDir& dir) {
       EXPECT_EQ(ReadFileBytes(dir / "other-name.txt"), kNew);
       // A link count still at 2 shows that neither name was split off onto another inode.
       EXPECT_EQ(LinkStat(dir / "page.htm").st_nlink, 2u);
     }},
    {"an ACL that denies one user: the entry is kept",
     [] { return ShellOk("command -v setfacl") ? "" : "setfacl is not installed"; },
     [](const TempDir& dir) {
       Put(dir, kOld, 0, 0, 0666);
       // Mode 0666 alone would let nobody read the file. The named entry with no rights is what
       // keeps nobody out, so a save that dropped the ACL would fail the cat check below.
       ASSERT_TRUE(ShellOk("setfacl -m u:nobody:--- '" + (dir / "page.htm") + "'"));
     },
     {},
     Path::kAtomic,
     [](const TempDir& dir) {
       // Linux stores the access ACL as this extended attribute, so its presence shows the
       // replacement file carries an ACL.
       EXPECT_NE(Attribute(dir / "page.htm", "system.posix_acl_access"), "(none)");
       // The denied user still cannot read it.
       EXPECT_FALSE(ShellOk("setpriv --reuid=65534 --regid=65534 --clear-groups -- cat '" +
                            (dir / "page.htm") + "'"));
       // getfacl -c omits the header lines and grep -qx matches whole lines only, so only the
       // exact entry for nobody with no rights passes.
       EXPECT_TRUE(ShellOk("getfacl -c '" + (dir / "page.htm") +
                           "' 2>/dev/null | grep -qx user:nobody:---"));
     }},
    {"a folder with a default ACL, a document without one: it gains none",
     [] { return ShellOk("command -v setfacl") ? "" : "setfacl is not installed"; },
     [](const TempDir& dir) {
       // A default ACL on the folder gives any file newly created in it an entry granting nobody
       // rwx. The document has none (setfacl -b), so a replacement must not pick up the inherited
       // entry.
       ASSERT_TRUE(ShellOk("setfacl -d -m u:nobody:rwx '" + dir.Path() + "'"));
       Put(dir, kOld, 0, 0, 0600);
       ASSERT_TRUE(ShellOk("setfacl -b '" + (dir / "page.htm") + "'"));
     },
     {},
     Path::kAtomic,
     [](const TempDir& dir) {
       // No access ACL, and nobody still cannot read a 0600 root file. The replacement carries the
       // document's own permissions, not the folder's default.
       EXPECT_EQ(Attribute(dir / "page.htm", "system.posix_acl_access"), "(none)");
       EXPECT_FALSE(ShellOk("setpriv --reuid=65534 --regid=65534 --clear-groups -- cat '" +
                            (dir / "page.htm") + "'"));
     }},
    {"a user extended attribute: kept",
     [] { return std::string(); },
     [](const TempDir& dir) {
       Put(dir, kOld, 0, 0, 0644);
       // The 9 is the byte length of the value, passed without a terminating NUL, so Attribute
       // reads back exactly those bytes.
       ASSERT_EQ(setxattr((dir / "page.htm").c_str(), "user.origin", "hand-made", 9, 0), 0);
     },
     {},
     Path::kAtomic,
     [](const TempDir& dir) {
       EXPECT_EQ(Attribute(dir / "page.htm", "user.origin"), "hand-made");
     }},
    {"owned by another user, written through the group: owner and group kept",
     [] { return std::string(); },
     [](const TempDir& dir) {
       // The folder is writable by all, yet the row expects an in-place save. The run as nobody
       // can write the file only through group kOtherGroup, and as an unprivileged user it cannot
       // create a replacement owned by root.
       chmod(dir.Path().c_str(), 0777);
       Put(dir, kOld, 0, kOtherGroup, 0664);
     },
     kAsOtherUser, Path::kInPlace,
     [](const TempDir& dir) {
       EXPECT_EQ(LinkStat(dir / "page.htm").st_uid, 0u);
       EXPECT_EQ(LinkStat(dir / "page.htm").st_gid, kOtherGroup);
       EXPECT_EQ(LinkStat(dir / "page.htm").st_mode & 07777, 0664u);
     }},
    {"a sticky folder, a document of another user that all may write: saved, owner kept",
     [] { return std::string(); },
     [](const TempDir& dir) {
       // Sticky and writable by all. Only the file's owner, the folder's owner or root may rename
       // or remove a file here, so nobody cannot replace this root-owned file and must write it in
       // place.
       chmod(dir.Path().c_str(), 01777);
       Put(dir, kOld, 0, 0, 0666);
     },
     kAsOtherUser, Path::kInPlace,
     [](const TempDir& dir) { EXPECT_EQ(LinkStat(dir / "page.htm").st_uid, 0u); }},
    {"a sticky folder, our own document: replaced, owner kept", [] { return std::string(); },
     [](const TempDir& dir) {
       chmod(dir.Path().c_str(), 01777);
       // Here the file belongs to kOtherUser, the user the run acts as, so the sticky bit allows a
       // replacement. The row checks that its owner and mode 0640 carry over.
       Put(dir, kOld, kOtherUser, kOtherGroup, 0640);
     },
     kAsOtherUser, Path::kAtomic,
     [](const TempDir& dir) {
       EXPECT_EQ(LinkStat(dir / "page.htm").st_uid, kOtherUser);
       EXPECT_EQ(LinkStat(dir / "page.htm").st_mode & 07777, 0640u);
     }},
    {"a read-only folder with a writable document: saved", [] { return std::string(); },
     [](const TempDir& dir) {
       Put(dir, kOld, 0, 0, 0666);
       // The mode is set after Put, which needs to create the file. With 0555 nobody cannot create
       // a new file in the folder, so only writing in place can save.
       chmod(dir.Path().c_str(), 0555);
     },
     kAsOtherUser, Path::kInPlace,
     [](const TempDir& dir) { EXPECT_EQ(LinkStat(dir / "page.htm").st_uid, 0u); }},
    {"unchanged: not written at all",
     [] { return std::string(); },
     [](const TempDir& dir) { Put(dir, kFinished, 0, 0, 0644); },
     {},
     Path::kUntouched,
     [](const TempDir&) {}},
    {"without /proc, as a user who cannot link descriptors: replaced, nothing left behind",
     NoProc,
     [](const TempDir& dir) {
       // The folder belongs to kOtherUser, so the run as nobody may create a file there and rename
       // it over the document. /proc is unmounted in the run's private namespace.
       chmod(dir.Path().c_str(), 0755);
       ASSERT_EQ(chown(dir.Path().c_str(), kOtherUser, kOtherGroup), 0);
       Put(dir, kOld, kOtherUser, kOtherGroup, 0644);
     },
     {"unshare", "-m", "--propagation", "private", "--", "sh", "-c",
      "umount -l /proc && exec setpriv --reuid=65534 --regid=65534 --clear-groups -- \"$@\"", "sh"},
     Path::kAtomic,
     [](const TempDir& dir) { EXPECT_EQ(LinkStat(dir / "page.htm").st_uid, kOtherUser); }},
};

TEST(SaveKinds, EachKindOfFileTakesItsPathAndKeepsWhatItIs) {
  OSTRABEL_LINUX_BINARY_ONLY("inodes, owners, ACLs and extended attributes");
  // Every row hands files to uid 0 or 65534, which needs root.
  if (geteuid() != 0) GTEST_SKIP() << "the table needs files of other users";
  for (const Kind& kind : kKinds) {
    // Tags every failure below with the row's description.
    SCOPED_TRACE(kind.what);
    const std::string unavailable = kind.unavailable();
    // An unavailable row is printed and skipped, and does not count as a failure.
    if (!unavailable.empty()) {
      std::printf("skipped: %s: %s\n", kind.what, unavailable.c_str());
      continue;
    }
    TempDir dir;
    // Every row starts from a 0755 folder, and its prepare changes that as the row needs.
    chmod(dir.Path().c_str(), 0755);
    kind.prepare(dir);
    // An old time, so that a write now could not leave it as it was.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Set after prepare, because writing the file there sets its modification time to now.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "page.htm").c_str(), old, 0), 0);
    const struct stat before = LinkStat(dir / "page.htm");
    // Folder entries before the run, compared by name after it.
    const auto entriesBefore = Snapshot(dir.Path());
    // With no callback this is a plain run under the row's prefix, without pauses.
    const RunResult result = RunPaused(dir.Path(), {}, kind.prefix);
    // Undoes any folder mode a row set (0555, 0777 or 01777) before the checks.
    chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kBanner + " page.htm\r\n" + Report("0.00"));
    const struct stat after = LinkStat(dir / "page.htm");
    EXPECT_EQ(ReadFileBytes(dir / "page.htm"), kNew);
    // The inode is checked first, because a replaced file has a new inode whatever its times. Only
    // whole seconds of the modification time are compared. For example, the hard-linked row keeps
    // st_ino and moves tv_sec from 1000000000 to now, so it counts as in place.
    const Path taken = after.st_ino != before.st_ino                   ? Path::kAtomic
                       : after.st_mtim.tv_sec != before.st_mtim.tv_sec ? Path::kInPlace
                                                                       : Path::kUntouched;
    EXPECT_STREQ(PathName(taken), PathName(kind.path));
    // The full st_mode, file type included, must match for every row, whichever path was taken.
    EXPECT_EQ(after.st_mode, before.st_mode);
    // No temporary file or anything else left in the folder.
    auto entriesAfter = Snapshot(dir.Path());
    // Only names that appeared during the run count as failures. A name that vanished is not
    // reported here.
    for (auto& [name, bytes] : entriesAfter) {
      if (entriesBefore.count(name) == 0) ADD_FAILURE() << "left behind: " << name;
    }
    // Row checks run last, after the folder mode is restored.
    kind.keeps(dir);
  }
}

// The same two documents, each run on its own, outside the table.
const std::string kSavingPage = "<img src=x.gif width=1 height=1>\r\n";
// The CRLF ending must survive the rewrite of the tag before it.
const std::string kSavingRewritten = kNew + "\r\n";

TEST(Saving, ARewrittenDocumentKeepsItsOwnerAndGroup) {
  OSTRABEL_LINUX_BINARY_ONLY("owners and groups of Linux files");
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the document another owner";
  TempDir dir;
  WriteFileBytes(dir / "theirs.htm", kSavingPage);
  // Owner and group other than root's, so the checks below show the save did not hand the document
  // to the user the test runs as.
  ASSERT_EQ(chown((dir / "theirs.htm").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod((dir / "theirs.htm").c_str(), 0664), 0);
  RunResult result = RunOstrabel(dir.Path(), {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " theirs.htm\r\n" + Report("0.00"));
  EXPECT_EQ(ReadFileBytes(dir / "theirs.htm"), kSavingRewritten);
  struct stat info;
  ASSERT_EQ(stat((dir / "theirs.htm").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  // The save left only the document, with no extra file in the folder.
  EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

TEST(Saving, ALinkIntoAnotherFolderStaysALinkAndItsTargetIsRewritten) {
  OSTRABEL_LINUX_BINARY_ONLY("symbolic links");
  TempDir dir;
  std::filesystem::create_directory(dir / "site");
  std::filesystem::create_directory(dir / "elsewhere");
  WriteFileBytes(dir / "elsewhere/target.txt", kSavingPage);
  // A relative target is resolved from site/, so this link leads out of the run's folder.
  std::filesystem::create_symlink("../elsewhere/target.txt", dir / "site/relative.htm");
  WriteFileBytes(dir / "elsewhere/absolute.txt", kSavingPage);
  std::filesystem::create_symlink(dir / "elsewhere/absolute.txt", dir / "site/absolute.htm");
  RunResult result = RunOstrabel(dir / "site", {});
  EXPECT_EQ(result.status, 0);
  // The output lists absolute.htm before relative.htm.
  EXPECT_EQ(result.output,
            kBanner + " absolute.htm\r\n" + Report("0.00") + " relative.htm\r\n" + Report("0.00"));
  for (const char* link : {"site/relative.htm", "site/absolute.htm"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir / link)) << link;
  }
  // The link text is unchanged, which shows the save went through the link to its target instead
  // of replacing the link with a file.
  EXPECT_EQ(std::filesystem::read_symlink(dir / "site/relative.htm"), "../elsewhere/target.txt");
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere/target.txt"), kSavingRewritten);
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere/absolute.txt"), kSavingRewritten);
  // No temporary file is left in either folder.
  EXPECT_EQ(StrayFiles(dir / "site", {"relative.htm", "absolute.htm"}), std::vector<std::string>{});
  EXPECT_EQ(StrayFiles(dir / "elsewhere", {"target.txt", "absolute.txt"}),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace ostrabel::test
