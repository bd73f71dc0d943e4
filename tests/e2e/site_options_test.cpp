// Whole sites (/s) and a look before writing (/n), end to end on a site of nested folders: a
// hidden folder, a symbolic link to a folder, a folder whose name matches the mask, and
// pictures named relative to each level.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <map>

#include "e2e/e2e_support.h"
#include "e2e/file_systems.h"
#include "e2e/observe.h"
#include "e2e/save_support.h"

extern char** environ;

namespace ostrabel::test {
namespace {

using Files = std::map<std::string, std::string>;

// The site's pages as they are before any run.
const Files kPages = {
    {"index.html", "<img src=\"images/a.gif\">\r\n"},
    {"archive.htm/page.htm", "<img src=\"../images/a.gif\">\r\n"},
    {"docs/guide.htm",
     "<img src=\"../images/a.gif\" width=5 height=5><img src=\"pics/b.gif\">\r\n"},
    {"docs/install/index.html", "<img src=\"../../images/a.gif\" alt=\"\">\r\n"},
    {".git/x.html", "<img src=a.gif>\r\n"},
};

class SiteOptions : public testing::Test {
 protected:
  void SetUp() override {
    OSTRABEL_LINUX_BINARY_ONLY("a symbolic link to a folder and the Linux search order");
    for (const auto& [name, bytes] : kPages) Put(name, bytes);
    Put("images/a.gif", Gif(32, 16, 600));
    Put("docs/pics/b.gif", Gif(8, 4, 100));
    std::filesystem::create_directory_symlink("docs", dir_ / "linked");
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
    WriteFileBytes(dir_ / name, bytes);
  }
  Files Pages() {
    Files pages;
    for (const auto& [name, bytes] : kPages) pages[name] = ReadFileBytes(dir_ / name);
    return pages;
  }
  // A look ends with 3 exactly when it shows a tag that would change.
  RunResult Run(const std::vector<std::string>& arguments) {
    RunResult result = RunOstrabel(dir_.Path(), arguments);
    const bool look = std::any_of(arguments.begin(), arguments.end(),
                                  [](const std::string& a) { return a == "/n" || a == "/N"; });
    const bool changes = result.output.find("\r\n  - ") != std::string::npos;
    EXPECT_EQ(result.status, look && changes ? 3 : 0) << result.output;
    return result;
  }
  TempDir dir_;
};

std::string Tag(const std::string& src, const std::string& size, const std::string& alt = "") {
  return "<IMG src=\"" + src + "\" " + size + " alt=\"" + alt + "\" border=\"0\">";
}
const std::string kA = "width=\"32\" height=\"16\"";
const std::string kB = "width=\"8\" height=\"4\"";
const std::string kGiven = "width=\"5\" height=\"5\"";

// The pages after a run that fills every missing size; `alt` fills the alt texts too.
Files Finished(bool alt, bool retagAll) {
  return {
      {"index.html", Tag("images/a.gif", kA, alt ? "a" : "") + "\r\n"},
      {"archive.htm/page.htm", Tag("../images/a.gif", kA, alt ? "a" : "") + "\r\n"},
      {"docs/guide.htm", Tag("../images/a.gif", retagAll ? kA : kGiven, alt ? "a" : "") +
                             Tag("pics/b.gif", kB, alt ? "b" : "") + "\r\n"},
      {"docs/install/index.html", Tag("../../images/a.gif", kA, alt ? "a" : "") + "\r\n"},
      {".git/x.html", kPages.at(".git/x.html")},
  };
}

// What /s prints for the site; `changes` adds the /n lines, `retagAll` the probe of a given size.
std::string WholeSite(bool changes, bool retagAll) {
  auto change = [&](const std::string& before, const std::string& after) {
    return changes ? "  - " + before + "\r\n  + " + after + "\r\n" : std::string();
  };
  return kBanner +  //
         " index.html\r\n  images/a.gif (32 x 16)\r\n" +
         change("<img src=\"images/a.gif\">", Tag("images/a.gif", kA)) + Report("0.59") +
         " archive.htm/page.htm\r\n  ../images/a.gif (32 x 16)\r\n" +
         change("<img src=\"../images/a.gif\">", Tag("../images/a.gif", kA)) + Report("0.59") +
         " docs/guide.htm\r\n" + (retagAll ? "  ../images/a.gif (32 x 16)\r\n" : "") +
         "  pics/b.gif (8 x 4)\r\n" +
         change("<img src=\"../images/a.gif\" width=5 height=5>",
                Tag("../images/a.gif", retagAll ? kA : kGiven)) +
         change("<img src=\"pics/b.gif\">", Tag("pics/b.gif", kB)) +
         // 600 + 100 bytes: 0.68359375 kB.
         Report("0.68") +  //
         " docs/install/index.html\r\n  ../../images/a.gif (32 x 16)\r\n" +
         change("<img src=\"../../images/a.gif\" alt=\"\">", Tag("../../images/a.gif", kA)) +
         Report("0.59");
}

TEST_F(SiteOptions, SubfoldersDepthFirstEachPageInItsOwnFolder) {
  EXPECT_EQ(Run({"/s"}).output, WholeSite(false, false));
  EXPECT_EQ(Pages(), Finished(false, false));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "linked"));
}

TEST_F(SiteOptions, SubfoldersWithRetagAllAndAltFromName) {
  EXPECT_EQ(Run({"/S", "/r"}).output, WholeSite(false, true));
  EXPECT_EQ(Pages(), Finished(false, true));
}

TEST_F(SiteOptions, AltFromNameInEveryFolder) {
  EXPECT_EQ(Run({"/a", "/s"}).output, WholeSite(false, false));
  EXPECT_EQ(Pages(), Finished(true, false));
}

TEST_F(SiteOptions, ShowOnlyWritesNothing) {
  EXPECT_EQ(Run({"/n", "*.html"}).output,
            kBanner +
                " index.html\r\n  images/a.gif (32 x 16)\r\n  - <img src=\"images/a.gif\">\r\n" +
                "  + " + Tag("images/a.gif", kA) + "\r\n" + Report("0.59"));
  EXPECT_EQ(Pages(), kPages);
}

TEST_F(SiteOptions, ShowOnlyWithSubfoldersThenAPlainRunWritesWhatWasShown) {
  const std::string shown = Run({"/s", "/N"}).output;
  EXPECT_EQ(shown, WholeSite(true, false));
  EXPECT_EQ(Pages(), kPages);
  // Apply each "-" line's replacement by its "+" line to the page it was shown for.
  Files predicted = kPages;
  std::string page;
  size_t at = 0;
  while (at < shown.size()) {
    const size_t end = shown.find("\r\n", at);
    const std::string line = shown.substr(at, end - at);
    at = end + 2;
    if (line.size() > 1 && line[0] == ' ' && line[1] != ' ') page = line.substr(1);
    if (line.starts_with("  - ")) {
      const std::string before = line.substr(4);
      const size_t next = shown.find("\r\n", at);
      const std::string after = shown.substr(at + 4, next - at - 4);
      at = next + 2;
      std::string& bytes = predicted.at(page);
      bytes.replace(bytes.find(before), before.size(), after);
    }
  }
  Run({"/s"});
  EXPECT_EQ(Pages(), predicted);
  EXPECT_EQ(predicted, Finished(false, false));
}

TEST_F(SiteOptions, ShowOnlyWithRetagAllAndAltFromName) {
  EXPECT_EQ(Run({"/n", "/r", "/a", "*.html"}).output,
            kBanner +
                " index.html\r\n  images/a.gif (32 x 16)\r\n  - <img src=\"images/a.gif\">\r\n" +
                "  + " + Tag("images/a.gif", kA, "a") + "\r\n" + Report("0.59"));
  EXPECT_EQ(Pages(), kPages);
}

TEST_F(SiteOptions, WithoutSubfoldersAMatchingFolderStillEndsTheRun) {
  const RunResult result = RunOstrabel(dir_.Path(), {"*.htm"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(MaskLocation(result.output),
            kBanner + " archive.htm\r\n" + FailureReport("EInOutError", "Dateizugriff verweigert"));
}

// /s on deep and hostile trees: the walk does not recurse on the stack, holds a bounded number of
// descriptors, keeps memory to a few times the current path, goes back up to the folder it came
// from even when a folder is moved meanwhile, and never skips a folder silently: one it cannot
// open or read, or a descriptor limit, ends the run with the failure report after the documents
// already done.
const std::string kOld = "<img src=x.gif width=1 height=1>\r\n";
const std::string kNew = "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">\r\n";

// A chain of `levels` folders named `name` below `root`, with page.htm at the bottom; built
// through descriptors, since its path is longer than any path the system takes whole.
void MakeChain(const std::string& root, int levels, const std::string& name) {
  int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (int level = 0; level < levels; ++level) {
    ASSERT_EQ(mkdirat(folder, name.c_str(), 0755), 0) << "level " << level;
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    ASSERT_GE(next, 0);
    folder = next;
  }
  const int page = openat(folder, "page.htm", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(page, 0);
  ASSERT_EQ(write(page, kOld.data(), kOld.size()), static_cast<ssize_t>(kOld.size()));
  close(page);
  close(folder);
}

// The bottom page's bytes, read through descriptors.
std::string BottomPage(const std::string& root, int levels, const std::string& name) {
  int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < levels && folder >= 0; ++level) {
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = next;
  }
  std::string bytes;
  const int page = openat(folder, "page.htm", O_RDONLY | O_CLOEXEC);
  close(folder);
  if (page < 0) return "(no page)";
  char buffer[4096];
  for (ssize_t got; (got = read(page, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(page);
  return bytes;
}

// A tree too deep for paths: removed by rm, which walks by descriptors.
struct DeepDir {
  TempDir dir;
  ~DeepDir() { Shell("rm -rf " + Quoted(dir.Path()) + "/*"); }
};

std::string ChainPath(int levels, const std::string& name) {
  std::string path;
  for (int level = 0; level < levels; ++level) path += name + "/";
  return path;
}

// Runs the binary in `folder` under `prefix`, output to `log`; its status and peak memory (kB).
int RunMeasured(const std::string& folder, const std::vector<std::string>& prefix,
                const std::string& log, long& peakKb) {
  std::vector<std::string> argv = prefix;
  for (const std::string& word : BinaryCommand()) argv.push_back(word);
  argv.push_back("/s");
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  peakKb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct DeepCase {
  const char* what;
  int levels;
  std::vector<std::string> prefix;
};

const DeepCase kDeep[] = {
    {"4 200 levels under a stack of 1 MiB", 4200, {"prlimit", "--stack=1048576", "--"}},
    {"1 100 levels under a limit of 1 024 descriptors", 1100, {"prlimit", "--nofile=1024", "--"}},
    {"1 100 levels under a limit of 16 descriptors", 1100, {"prlimit", "--nofile=16", "--"}},
};

TEST(Walk, DeepTreesAreWalkedWholeWithinAStackAndADescriptorLimit) {
  OSTRABEL_LINUX_BINARY_ONLY("prlimit");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("the sanitizer's own stack and descriptors");
  for (const DeepCase& row : kDeep) {
    SCOPED_TRACE(row.what);
    DeepDir deep;
    WriteFileBytes(deep.dir / "page.htm", kOld);
    WriteFileBytes(deep.dir / "x.gif", Gif(1, 1));
    MakeChain(deep.dir.Path(), row.levels, "d");
    TempDir logs;
    long peakKb = 0;
    const int status = RunMeasured(deep.dir.Path(), row.prefix, logs / "out", peakKb);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFileBytes(deep.dir / "page.htm"), kNew);
    EXPECT_EQ(BottomPage(deep.dir.Path(), row.levels, "d"), kNew);
    std::string bottom = " ";
    bottom += ChainPath(row.levels, "d") + "page.htm\r\n";
    EXPECT_EQ(ReadFileBytes(logs / "out"),
              kBanner + " page.htm\r\n" + Report("0.01") + bottom + Report("0.00"));
  }
}

TEST(Walk, MemoryStaysAFewTimesTheCurrentPathWhateverTheDepth) {
  OSTRABEL_LINUX_BINARY_ONLY("peak memory of the binary");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("the sanitizer's own memory");
  const std::string name(250, 'n');
  long shallowKb = 0, deepKb = 0;
  TempDir logs;
  {
    DeepDir deep;
    MakeChain(deep.dir.Path(), 10, name);
    ASSERT_EQ(RunMeasured(deep.dir.Path(), {}, logs / "out", shallowKb), 0);
  }
  const int levels = 4000;
  DeepDir deep;
  MakeChain(deep.dir.Path(), levels, name);
  ASSERT_EQ(RunMeasured(deep.dir.Path(), {}, logs / "out", deepKb), 0);
  EXPECT_EQ(BottomPage(deep.dir.Path(), levels, name), kNew);
  const long pathKb = static_cast<long>(ChainPath(levels, name).size() / 1024);
  std::printf("peak memory: %ld kB at 10 levels, %ld kB at %d levels (the path: %ld kB)\n",
              shallowKb, deepKb, levels, pathKb);
  EXPECT_LE(deepKb - shallowKb, 6 * pathKb);
}

TEST(Walk, AFolderThatCannotBeReadEndsTheRunAfterTheDocumentsDone) {
  OSTRABEL_LINUX_BINARY_ONLY("permissions");
  if (geteuid() != 0) GTEST_SKIP() << "the run must be another user than the folder's owner";
  TempDir dir;
  chmod(dir.Path().c_str(), 0777);
  WriteFileBytes(dir / "page.htm", kOld);
  chmod((dir / "page.htm").c_str(), 0666);
  for (const char* folder : {"locked", "z"}) {
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0777), 0);
    WriteFileBytes(dir / folder + "/page.htm", kOld);
    chmod((dir / folder + "/page.htm").c_str(), 0666);
  }
  chmod((dir / "locked").c_str(), 0700);
  const RunResult result =
      RunPaused(dir.Path(), {},
                {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"}, {"/s"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + " page.htm\r\n" + Report("0.00") +
                               FailureReport("EInOutError", "Dateizugriff verweigert"));
  EXPECT_EQ(ReadFileBytes(dir / "page.htm"),
            "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "z/page.htm"), kOld);
  chmod((dir / "locked").c_str(), 0755);
}

TEST(Walk, ADescriptorLimitMetIsNeverSilent) {
  OSTRABEL_LINUX_BINARY_ONLY("prlimit");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("the sanitizer's own descriptors");
  TempDir dir;
  WriteFileBytes(dir / "page.htm", kOld);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  WriteFileBytes(dir / "sub/page.htm", kOld);
  RunOptions options;
  // Standard input, output and errors, and one more; descriptors the test program hands down
  // (a test runner's) are closed first, or they would take that one.
  options.prefix = {
      "bash", "-c",
      "for fd in $(ls /proc/$$/fd); do [ \"$fd\" -gt 2 ] && eval \"exec $fd>&-\"; done; "
      "exec prlimit --nofile=4 -- \"$@\"",
      "bash"};
  RunResult result = RunOstrabel(dir.Path(), {"/s"}, options);
  result.output = MaskLocation(result.output);
  EXPECT_EQ(result.status, 1);
  const std::string report = FailureReport("EInOutError",
                                           "Zu viele ge\xC3\xB6"
                                           "ffnete Dateien");
  EXPECT_EQ(
      result.output.substr(result.output.size() - std::min(result.output.size(), report.size())),
      report)
      << result.output;
}

// A folder moved elsewhere while the walk is inside it: the way back up leads to the folder the
// walk came from (checked by identity), never into the folder it was moved to.
TEST(Walk, AFolderMovedDuringTheWalkLeadsBackToWhereTheWalkCameFrom) {
  OSTRABEL_LINUX_BINARY_ONLY("the pause before the save");
  TempDir top;
  const std::string site = top / "site", elsewhere = top / "elsewhere";
  for (const std::string& folder : {site, elsewhere, site + "/a", site + "/a/b", site + "/z"}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  for (const std::string& page :
       {site + "/a/b/page.htm", site + "/z/page.htm", elsewhere + "/page.htm"}) {
    WriteFileBytes(page, kOld);
  }
  bool moved = false;
  const RunResult result =
      RunPaused(site,
                [&] {
                  if (!moved)
                    moved = rename((site + "/a").c_str(), (elsewhere + "/a").c_str()) == 0;
                },
                {}, {"/s"});
  (void)result;
  ASSERT_TRUE(moved);
  // Nothing outside what the walk entered was touched; the rest of the site was walked.
  EXPECT_EQ(ReadFileBytes(elsewhere + "/page.htm"), kOld);
  EXPECT_EQ(ReadFileBytes(elsewhere + "/a/b/page.htm"), kNew);
  EXPECT_EQ(ReadFileBytes(site + "/z/page.htm"), kNew);
  EXPECT_EQ(result.status, 0) << result.output;
}

// /n changes nothing anyone can see: no file of the tree is opened for writing, written,
// truncated, renamed, removed, locked exclusively or given another mode, attribute or time; a
// rewrite too large for memory spills into TMPDIR, not the site; and a page a run could not
// write is still reported as the run would report it, found without opening it for writing.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A page whose every line is a tag that changes: 100 000 of them give more edits than a
// rewrite keeps in memory.
std::string ManyTags() {
  std::string page;
  for (int i = 0; i < 100000; ++i) page += "<img src=x.gif>\r\n";
  return page;
}

TEST(LookOnly, NothingInTheTreeIsWrittenLockedOrTouched) {
  OSTRABEL_LINUX_BINARY_ONLY("strace and inotify");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("the sanitizer runtime's own calls under strace");
  TempDir site, temporary;
  WriteFileBytes(site / "x.gif", Gif(32, 16));
  WriteFileBytes(site / "a.htm", ManyTags());
  WriteFileBytes(site / "b.htm",
                 "<IMG src=\"x.gif\" width=\"32\" height=\"16\" alt=\"\" border=\"0\">\r\n");
  ASSERT_EQ(mkdir((site / "sub").c_str(), 0755), 0);
  WriteFileBytes(site / "sub/c.htm", "<img src=../x.gif>\r\n");
  // Access times older than the content, so a read would move them on (relatime).
  for (const char* name : {"a.htm", "b.htm", "sub/c.htm", "x.gif"}) {
    const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (site / name).c_str(), times, 0), 0);
  }
  // Once read, folders keep their access time (relatime): the test's own look comes first.
  TreeState(site.Path());
  const auto before = TreeState(site.Path());
  TreeWatch watch(site.Path());
  ASSERT_EQ(watch.Refusal(), "");
  const TracedRun traced = RunTraced(site.Path(), {"/s", "/n"}, {"TMPDIR=" + temporary.Path()});
  if (!traced.refusal.empty()) GTEST_SKIP() << traced.refusal;
  // The tree has tags to complete: the look says so.
  EXPECT_EQ(traced.run.status, 3) << traced.run.output.substr(0, 2000);
  EXPECT_EQ(Lines(ChangingCalls(traced, site.Path())), "");
  EXPECT_EQ(Lines(watch.Events()), "");
  EXPECT_EQ(StateDifferences(before, TreeState(site.Path()), true), "");
  // The spill went to TMPDIR.
  bool spilled = false;
  for (const std::string& call : traced.calls) {
    if (call.find("openat(") != std::string::npos &&
        call.find(temporary.Path()) != std::string::npos && call.find(" = ") != std::string::npos &&
        call.find("= -1") == std::string::npos) {
      spilled = true;
    }
  }
  EXPECT_TRUE(spilled) << "no spill file in TMPDIR";
}

TEST(LookOnly, APageTheRunCouldNotWriteIsReportedAsTheRunWould) {
  OSTRABEL_LINUX_BINARY_ONLY("strace, another user");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("the sanitizer runtime's own calls under strace");
  if (geteuid() != 0) GTEST_SKIP() << "the pages must belong to another user than the run's";
  TempDir site;
  chmod(site.Path().c_str(), 0755);
  ASSERT_EQ(chown(site.Path().c_str(), kOtherUser, kOtherGroup), 0);
  WriteFileBytes(site / "x.gif", Gif(32, 16));
  WriteFileBytes(site / "a.htm", "<img src=x.gif>\r\n");
  ASSERT_EQ(chown((site / "a.htm").c_str(), kOtherUser, kOtherGroup), 0);
  // Root's, readable by all: a run as nobody reads and rewrites it, then cannot save it.
  WriteFileBytes(site / "z.htm", "<img src=x.gif>\r\n");
  chmod((site / "z.htm").c_str(), 0644);
  const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                             "--clear-groups", "--"};
  const auto before = TreeState(site.Path());
  const TracedRun look = RunTraced(site.Path(), {"/n"}, {}, asNobody);
  if (!look.refusal.empty()) GTEST_SKIP() << look.refusal;
  EXPECT_EQ(Lines(ChangingCalls(look, site.Path())), "");
  EXPECT_EQ(StateDifferences(before, TreeState(site.Path())), "");
  const std::string change =
      "  - <img src=x.gif>\r\n  + <IMG src=\"x.gif\" width=\"32\" height=\"16\" alt=\"\" "
      "border=\"0\">\r\n";
  EXPECT_EQ(look.run.status, 1);
  EXPECT_EQ(MaskLocation(look.run.output),
            kBanner + " a.htm\r\n  x.gif (32 x 16)\r\n" + change + Report("0.01") +
                " z.htm\r\n  x.gif (32 x 16)\r\n" + change +
                FailureReport("EInOutError", "Dateizugriff verweigert"));
  // The run itself meets the same.
  RunOptions options;
  options.prefix = asNobody;
  RunResult run = RunOstrabel(site.Path(), {}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(MaskLocation(run.output), kBanner + " a.htm\r\n  x.gif (32 x 16)\r\n" + Report("0.01") +
                                          " z.htm\r\n  x.gif (32 x 16)\r\n" +
                                          FailureReport("EInOutError", "Dateizugriff verweigert"));
}

}  // namespace
}  // namespace ostrabel::test
