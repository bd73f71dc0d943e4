// The small example site on every kind of file system a site lives on: it comes out byte for byte
// as on the machine's own disk, with the same output; a run again and a look (/n) change
// nothing anyone can see (no event, no time, no inode, nothing copied up by overlayfs).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "e2e/e2e_support.h"
#include "e2e/file_systems.h"
#include "e2e/observe.h"
#include "e2e/save_support.h"

namespace ostrabel::test {
namespace {

const std::string kSite = std::string(OSTRABEL_SOURCE_DIR) + "/examples/site";

// Folders made and bytes written, nothing else: FAT through FUSE refuses modes and owners.
void CopySite(const std::string& to) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSite)) {
    const std::string target = to + "/" + std::filesystem::relative(entry.path(), kSite).string();
    if (entry.is_directory()) {
      ASSERT_EQ(mkdir(target.c_str(), 0755), 0) << target;
    } else {
      WriteFileBytes(target, ReadFileBytes(entry.path().string()));
    }
  }
}

// The three runs on a plain folder of the machine's disk: the whole site, again, and a look.
struct Reference {
  RunResult first, again, look;
  std::map<std::string, std::string> files;
};

const Reference& TheReference() {
  static const Reference reference = [] {
    Reference made;
    TempDir dir;
    CopySite(dir.Path());
    made.first = RunBounded(dir.Path(), {"/s", "/a"});
    made.files = Snapshot(dir.Path());
    made.again = RunBounded(dir.Path(), {"/s", "/a"});
    made.look = RunBounded(dir.Path(), {"/s", "/n", "/a"});
    return made;
  }();
  return reference;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class FileSystems : public ::testing::TestWithParam<FsKind> {};

TEST_P(FileSystems, TheSiteComesOutAsOnTheMachinesDiskAndARunAgainChangesNothing) {
  OSTRABEL_LINUX_BINARY_ONLY("mounts");
  const Reference& reference = TheReference();
  ASSERT_EQ(reference.first.status, 0) << reference.first.output;
  MountedFs fs(GetParam());
  if (!fs.Refusal().empty()) GTEST_SKIP() << FsName(GetParam()) << ": " << fs.Refusal();
  CopySite(fs.Stage());
  fs.Remount();
  ASSERT_EQ(fs.Refusal(), "");

  const RunResult first = RunBounded(fs.Path(), {"/s", "/a"});
  EXPECT_EQ(first.status, reference.first.status);
  EXPECT_EQ(first.output, reference.first.output);
  fs.Sync();
  EXPECT_EQ(Snapshot(fs.Path()), reference.files);

  // Again, and a look: nothing written, opened for writing, renamed or copied up.
  const auto state = TreeState(fs.Path());
  const auto backing = fs.Backing().empty() ? state : TreeState(fs.Backing());
  for (const bool look : {false, true}) {
    SCOPED_TRACE(look ? "/n" : "again");
    TreeWatch watch(fs.Path());
    ASSERT_EQ(watch.Refusal(), "");
    const RunResult run = RunBounded(fs.Path(), look ? std::vector<std::string>{"/s", "/n", "/a"}
                                                     : std::vector<std::string>{"/s", "/a"});
    const RunResult& expected = look ? reference.look : reference.again;
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.output, expected.output);
    EXPECT_EQ(Joined(watch.Events()), "");
    fs.Sync();
    EXPECT_EQ(StateDifferences(state, TreeState(fs.Path())), "");
    if (!fs.Backing().empty()) {
      EXPECT_EQ(StateDifferences(backing, TreeState(fs.Backing())), "")
          << "behind the mount of " << FsName(GetParam());
    }
  }
  EXPECT_EQ(Snapshot(fs.Path()), reference.files);
}

// A page of `tags` IMG tags that each grow by 42 bytes, and its new content.
std::pair<std::string, std::string> GrowingPage(int tags) {
  std::pair<std::string, std::string> page;
  for (int i = 0; i < tags; ++i) {
    const std::string text = " old text of line " + std::to_string(i) + "\r\n";
    page.first += "<img src=x.gif>" + text;
    page.second += "<IMG src=\"x.gif\" width=\"32\" height=\"16\" alt=\"\" border=\"0\">" + text;
  }
  return page;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [name, state] : TreeState(folder)) names.push_back(name);
  return names;
}

// Overlayfs as in containers: a page hard-linked in the lower layer is written in place through
// the merged view (the copy-up gives it an inode of its own, which the save allows for); nothing
// else is copied up.
TEST(FileSystemCases, OverlayAHardLinkedLowerPageIsSavedAndNothingElseIsCopiedUp) {
  OSTRABEL_LINUX_BINARY_ONLY("mounts");
  MountedFs fs(FsKind::kOverlay);
  if (!fs.Refusal().empty()) GTEST_SKIP() << fs.Refusal();
  const auto [before, after] = GrowingPage(200);
  WriteFileBytes(fs.Lower() + "/x.gif", Gif(32, 16));
  WriteFileBytes(fs.Lower() + "/page.htm", before);
  ASSERT_EQ(link((fs.Lower() + "/page.htm").c_str(), (fs.Lower() + "/page.link").c_str()), 0);
  WriteFileBytes(fs.Lower() + "/done.htm",
                 "<IMG src=\"x.gif\" width=\"32\" height=\"16\" alt=\"\" border=\"0\">\r\n");
  fs.Remount();
  ASSERT_EQ(fs.Refusal(), "");
  const RunResult result = RunBounded(fs.Path());
  EXPECT_EQ(result.status, 0) << result.output.substr(
      result.output.size() > 300 ? result.output.size() - 300 : 0);
  EXPECT_TRUE(ReadFileBytes(fs.Path() + "/page.htm") == after);
  // Only what was written went up: the folder and the page.
  EXPECT_EQ(Entries(fs.Backing()), (std::vector<std::string>{"", "site", "site/page.htm"}));
}

// sshfs with a nearly full disk on the server: another user's page, which a user may write but
// not give to a new file (sshfs checks rights as the kernel would: default_permissions), is
// written in place; when the disk runs out, it is its old content, never the new content cut
// off and padded, and nothing is left on the server or in TMPDIR.
TEST(FileSystemCases, SshfsANearlyFullServerDiskKeepsAnotherUsersPage) {
  OSTRABEL_LINUX_BINARY_ONLY("mounts");
  if (geteuid() != 0) GTEST_SKIP() << "the page must be another user's";
  MountedFs fs(FsKind::kSshfs, 16);
  if (!fs.Refusal().empty()) GTEST_SKIP() << fs.Refusal();
  const auto [before, after] = GrowingPage(4000);
  chmod(fs.Backing().c_str(), 0777);
  WriteFileBytes(fs.Backing() + "/x.gif", Gif(32, 16));
  WriteFileBytes(fs.Backing() + "/page.htm", before);
  chmod((fs.Backing() + "/page.htm").c_str(), 0666);
  ASSERT_TRUE(fs.FillUntilFree(before.size() + (after.size() - before.size()) / 2));
  TempDir temporary;
  chmod(temporary.Path().c_str(), 01777);
  RunOptions options;
  options.prefix = {"env",
                    "TMPDIR=" + temporary.Path(),
                    "setpriv",
                    "--reuid=65534",
                    "--regid=65534",
                    "--clear-groups",
                    "--"};
  const RunResult result = RunOstrabel(fs.Path(), {}, options);
  const std::string now = ReadFileBytes(fs.Backing() + "/page.htm");
  EXPECT_TRUE(now == before || now == after)
      << "the page is neither old nor new: " << now.size() << " bytes";
  if (now == before) {
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Exception EInOutError"), std::string::npos);
  }
  EXPECT_EQ(Entries(fs.Backing()), (std::vector<std::string>{"", "page.htm", "x.gif"}));
  EXPECT_EQ(CountEntries(temporary.Path()), 0u);
}

// Two runs at once over one tree on sshfs: each ends normally or on a page the other holds (code
// 32); none meets a page it listed as missing, and every page is old or new.
TEST(FileSystemCases, SshfsTwoRunsAtOnceMeetOnlyEachOthersLocks) {
  OSTRABEL_LINUX_BINARY_ONLY("mounts");
  MountedFs fs(FsKind::kSshfs, 64);
  if (!fs.Refusal().empty()) GTEST_SKIP() << fs.Refusal();
  const auto [before, after] = GrowingPage(3000);
  TempDir logs;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> gap(0, 20000);
  int conflicts = 0;
  for (int round = 0; round < 40; ++round) {
    for (int page = 0; page < 10; ++page) {
      WriteFileBytes(fs.Path() + "/page" + std::to_string(page) + ".htm", before);
    }
    WriteFileBytes(fs.Path() + "/x.gif", Gif(32, 16));
    const pid_t first = StartQuietly(fs.Path(), {}, logs / "first.txt");
    std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
    const pid_t second = StartQuietly(fs.Path(), {}, logs / "second.txt");
    const int statuses[] = {WaitStatus(first), WaitStatus(second)};
    for (const char* log : {"first.txt", "second.txt"}) {
      const std::string output = ReadFileBytes(logs / log);
      const bool conflict = output.find("E/A-Fehler 32.") != std::string::npos;
      conflicts += conflict ? 1 : 0;
      EXPECT_TRUE(conflict || output.find("Exception") == std::string::npos)
          << "round " << round << ", " << log << ": "
          << output.substr(output.size() > 200 ? output.size() - 200 : 0);
    }
    for (const int status : statuses) EXPECT_LE(status, 1);
    for (int page = 0; page < 10; ++page) {
      const std::string now = ReadFileBytes(fs.Backing() + "/page" + std::to_string(page) + ".htm");
      EXPECT_TRUE(now == before || now == after) << "page" << page << " is neither old nor new";
    }
    if (HasFailure()) break;
  }
  std::printf("40 rounds of two runs at once, %d runs met the other's lock\n", conflicts);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileSystems, ::testing::ValuesIn(AllFsKinds()),
                         [](const ::testing::TestParamInfo<FsKind>& info) {
                           std::string name = FsName(info.param);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace ostrabel::test
