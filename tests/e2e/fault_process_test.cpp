// The run meeting other processes: killed at random moments (documents replaced by a new file,
// and hard-linked documents written in place), and two runs over the same folder. Every document
// must always be byte for byte its old or its new content, or, written in place, the new
// content written over the old up to some byte. A new way to kill or disturb a run goes here.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/file_systems.h"
#include "e2e/save_support.h"

namespace ostrabel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Whether a name is one the save gives its files: .ostrabel-<pid>-<16 hex digits><suffix>.
bool IsSaveFile(const std::string& name, const std::string& suffix) {
  const std::string prefix = ".ostrabel-";
  if (name.rfind(prefix, 0) != 0 || name.size() < suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string middle =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || middle.size() - dash - 1 != 16) return false;
  for (size_t i = 0; i < middle.size(); ++i) {
    const char c = middle[i];
    const bool ok = i < dash    ? (c >= '0' && c <= '9')
                    : i == dash ? true
                                : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!ok) return false;
  }
  return true;
}

// Documents of `tags` lines that each hold one tag which only needs its attributes put in
// order, so the new content is known without measuring anything and rewriting it again changes
// nothing, followed by `filler` bytes of plain text that make reading and writing take time.
struct Documents {
  std::vector<std::string> names;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

Documents MakeDocuments(int count, int tags, size_t filler) {
  Documents documents;
  for (int d = 0; d < count; ++d) {
    std::string before, after;
    for (int l = 0; l < tags; ++l) {
      const std::string text = " document " + std::to_string(d) + " line " + std::to_string(l);
      before += "<img src=x.gif width=1 height=1>" + text + "\r\n";
      after += "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">" + text + "\r\n";
    }
    std::string text;
    while (text.size() < filler) text += "plain text of document " + std::to_string(d) + ";";
    before += text + "\r\n";
    after += text + "\r\n";
    char name[32];
    std::snprintf(name, sizeof name, "page%03d.htm", d);
    documents.names.push_back(name);
    documents.before.push_back(before);
    documents.after.push_back(after);
  }
  return documents;
}

// The inodes of the files on which process `pid` holds an flock lock, from /proc/locks, whose
// lines read "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
std::vector<ino_t> LockedInodes(pid_t pid) {
  std::vector<ino_t> inodes;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, type, kind, mode, holder, device;
    if (!(words >> number >> type >> kind >> mode >> holder >> device)) continue;
    if (type != "FLOCK" || holder != std::to_string(pid)) continue;
    inodes.push_back(static_cast<ino_t>(std::stoull(device.substr(device.rfind(':') + 1))));
  }
  return inodes;
}

// Stops the run `pid` at a moment when it holds the lock of one of the documents in `folder`,
// and gives that document's index; -1 when the run ended first. The run stays stopped.
int StopHoldingADocument(pid_t pid, const std::string& folder, const Documents& documents) {
  std::vector<ino_t> inodes;
  for (const std::string& name : documents.names) {
    struct stat info;
    inodes.push_back(stat((folder + "/" + name).c_str(), &info) == 0 ? info.st_ino : 0);
  }
  for (;;) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    kill(pid, SIGSTOP);
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return -1;
    for (ino_t locked : LockedInodes(pid)) {
      const auto at = std::find(inodes.begin(), inodes.end(), locked);
      if (at == inodes.end()) continue;
      // Still the document under its name, not an old file already replaced but not yet closed.
      const int index = static_cast<int>(at - inodes.begin());
      struct stat now;
      if (stat((folder + "/" + documents.names[index]).c_str(), &now) == 0 &&
          now.st_ino == locked) {
        return index;
      }
    }
    kill(pid, SIGCONT);
  }
}

TEST(FaultProcess, AKillAtAnyMomentLeavesEveryDocumentOldOrNew) {
  OSTRABEL_LINUX_BINARY_ONLY("starts and kills the binary itself");
  TempDir dir;
  const Documents documents = MakeDocuments(24, 50, 400000);
  std::vector<bool> isNew(documents.names.size(), true);
  auto reset = [&] {
    for (size_t i = 0; i < documents.names.size(); ++i) {
      if (isNew[i]) WriteFileBytes(dir / documents.names[i], documents.before[i]);
      isNew[i] = false;
    }
  };

  // How long an undisturbed run takes, so the kills can be spread over all of it.
  reset();
  const auto started = Clock::now();
  ASSERT_EQ(WaitStatus(StartQuietly(dir.Path(), {})), 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  for (size_t i = 0; i < documents.names.size(); ++i) {
    ASSERT_EQ(ReadFileBytes(dir / documents.names[i]), documents.after[i]);
  }
  isNew.assign(isNew.size(), true);

  std::mt19937 random(std::random_device{}());
  // Every other kill falls anywhere in the run, from before the first read to after the last
  // rename; the others fall in its middle half, where documents are being replaced.
  std::uniform_int_distribution<int64_t> anywhere(0, full.count());
  std::uniform_int_distribution<int64_t> middle(full.count() / 4, full.count() * 3 / 4);
  int runs = 0, interrupted = 0, leftLinked = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(4);
  while (Clock::now() < deadline || runs < 6) {
    reset();
    const pid_t pid = StartQuietly(dir.Path(), {});
    const int64_t delay = runs % 2 == 0 ? anywhere(random) : middle(random);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(pid, SIGKILL);
    WaitStatus(pid);
    ++runs;

    size_t done = 0;
    for (size_t i = 0; i < documents.names.size(); ++i) {
      const std::string now = ReadFileBytes(dir / documents.names[i]);
      isNew[i] = now == documents.after[i];
      ASSERT_TRUE(isNew[i] || now == documents.before[i])
          << documents.names[i] << " is neither old nor new after a kill at " << delay << " us";
      done += isNew[i];
    }
    if (done > 0 && done < documents.names.size()) ++interrupted;
    // The one stray a kill may leave: the complete new content, linked under its temporary name
    // a moment before it would have been renamed over its document.
    for (const std::string& stray : StrayFiles(dir.Path(), documents.names)) {
      const std::string prefix = ".ostrabel-" + std::to_string(pid) + "-";
      ASSERT_EQ(stray.rfind(prefix, 0), 0u) << "stray file " << stray;
      const std::string content = ReadFileBytes(dir / stray);
      ASSERT_NE(std::find(documents.after.begin(), documents.after.end(), content),
                documents.after.end())
          << stray << " is not a complete new document";
      std::filesystem::remove(dir / stray);
      ++leftLinked;
    }
  }
  EXPECT_GT(interrupted, 0) << "no kill landed in the middle of a run";
  std::printf("%d runs killed, %d in mid-run, %d left a linked temporary file\n", runs, interrupted,
              leftLinked);
}

TEST(FaultProcess, TwoRunsAtOnceCorruptNothingAndReportConflictsWithCode32) {
  OSTRABEL_LINUX_BINARY_ONLY("starts and stops the binary itself, and reads its flock locks");
  TempDir dir;
  TempDir logs;
  const Documents documents = MakeDocuments(20, 5, 2000000);
  auto reset = [&] {
    for (size_t i = 0; i < documents.names.size(); ++i) {
      WriteFileBytes(dir / documents.names[i], documents.before[i]);
    }
  };
  // Both runs report the documents in order, each with 0.00 kB (no picture exists); one that
  // fails, fails on a document the other run holds, with code 32.
  auto expectedOutput = [&](size_t failedAt) {
    std::string expected = kBanner;
    for (size_t i = 0; i < failedAt && i < documents.names.size(); ++i) {
      expected += " " + documents.names[i] + "\r\n" + Report("0.00");
    }
    if (failedAt < documents.names.size()) {
      expected +=
          " " + documents.names[failedAt] + "\r\n" + FailureReport("EInOutError", "E/A-Fehler 32");
    }
    return expected;
  };
  auto checkDocuments = [&] {
    for (size_t i = 0; i < documents.names.size(); ++i) {
      const std::string now = ReadFileBytes(dir / documents.names[i]);
      ASSERT_TRUE(now == documents.after[i] || now == documents.before[i])
          << documents.names[i] << " is neither old nor new";
    }
    EXPECT_EQ(StrayFiles(dir.Path(), documents.names), std::vector<std::string>{});
  };
  int runs = 0, conflicts = 0;

  // A certain meeting first: the first run is stopped while it holds a document, so the second
  // must end on that very document.
  int held = -1;
  for (int attempt = 0; attempt < 20 && held < 0; ++attempt) {
    reset();
    struct stat original;
    ASSERT_EQ(stat((dir / documents.names[0]).c_str(), &original), 0);
    const pid_t first = StartQuietly(dir.Path(), {"*.htm"}, logs / "first.txt");
    // Past its first document, so the second run has documents to get through before the meeting.
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    for (struct stat now{}; Clock::now() < giveUp &&
                            stat((dir / documents.names[0]).c_str(), &now) == 0 &&
                            now.st_ino == original.st_ino;) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    held = StopHoldingADocument(first, dir.Path(), documents);
    if (held < 0) {
      WaitStatus(first);
      continue;
    }
    const pid_t second = StartQuietly(dir.Path(), {"*.htm"}, logs / "second.txt");
    const int secondStatus = WaitStatus(second);
    kill(first, SIGCONT);
    EXPECT_EQ(WaitStatus(first), 0);
    runs += 2;
    EXPECT_EQ(secondStatus, 1);
    EXPECT_EQ(MaskLocation(ReadFileBytes(logs / "second.txt")),
              expectedOutput(static_cast<size_t>(held)));
    EXPECT_EQ(MaskLocation(ReadFileBytes(logs / "first.txt")),
              expectedOutput(documents.names.size()));
    conflicts += secondStatus == 1;
    checkDocuments();
  }
  ASSERT_GE(held, 0) << "the first run was never caught holding a document";

  // Then runs that meet wherever chance puts them: the second starts a little later each time.
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> stagger(0, 20000);
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline || runs < 6) {
    reset();
    const pid_t first = StartQuietly(dir.Path(), {"*.htm"}, logs / "first.txt");
    std::this_thread::sleep_for(std::chrono::microseconds(stagger(random)));
    const pid_t second = StartQuietly(dir.Path(), {"*.htm"}, logs / "second.txt");
    const int statuses[2] = {WaitStatus(first), WaitStatus(second)};
    const std::string outputs[2] = {MaskLocation(ReadFileBytes(logs / "first.txt")),
                                    MaskLocation(ReadFileBytes(logs / "second.txt"))};
    runs += 2;
    for (int r = 0; r < 2; ++r) {
      ASSERT_TRUE(statuses[r] == 0 || statuses[r] == 1) << statuses[r];
      // A run that failed got through as many documents as it printed figures.
      size_t done = 0;
      for (size_t at = outputs[r].find("  ====="); at != std::string::npos;
           at = outputs[r].find("  =====", at + 1)) {
        ++done;
      }
      const size_t failedAt = statuses[r] == 0 ? documents.names.size() : done;
      ASSERT_EQ(outputs[r], expectedOutput(failedAt)) << "status " << statuses[r];
      conflicts += statuses[r] == 1;
    }
    checkDocuments();
  }
  EXPECT_GE(conflicts, 1);
  std::printf("%d runs, %d ended on a document the other run held (the certain one on %s)\n", runs,
              conflicts, documents.names[static_cast<size_t>(held)].c_str());
}

// A run killed at random moments, and at random pieces, while it writes a large hard-linked page
// in place (a new file cannot stand in for it): the page is its old content, its new one, or the
// new one being written while a backup beside it holds the complete old content.
using Clock = std::chrono::steady_clock;

// The backups a run makes beside a page it writes in place.
std::vector<std::string> Backups(const std::string& folder) {
  std::vector<std::string> found;
  DIR* listing = opendir(folder.c_str());
  while (const dirent* entry = readdir(listing)) {
    if (IsSaveFile(entry->d_name, ".bak")) found.push_back(entry->d_name);
  }
  closedir(listing);
  return found;
}

struct Outcomes {
  int old = 0, fresh = 0, inProgress = 0, strayBackups = 0;
};

class KilledInPlace {
 public:
  KilledInPlace() {
    std::string fresh;
    // Some 24 MB: long enough that kills land inside the write.
    for (int l = 0; before_.size() < (24u << 20); ++l) {
      const std::string text = " line " + std::to_string(l) + " of the page's own text\r\n";
      before_ += "<img src=x.gif width=1 height=1>" + text;
      after_ += "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">" + text;
    }
  }

  void Reset() {
    for (const std::string& backup : Backups(dir_.Path())) unlink((dir_ / backup).c_str());
    unlink((dir_ / "page.htm").c_str());
    unlink((dir_ / "page.link").c_str());
    WriteFileBytes(dir_ / "page.htm", before_);
    ASSERT_EQ(link((dir_ / "page.htm").c_str(), (dir_ / "page.link").c_str()), 0);
  }

  // Judges what a kill left, and counts it.
  void Judge(Outcomes& outcomes) {
    const std::string now = ReadFileBytes(dir_ / "page.htm");
    ASSERT_EQ(ReadFileBytes(dir_ / "page.link"), now) << "the two names are one file";
    const std::vector<std::string> backups = Backups(dir_.Path());
    ASSERT_LE(backups.size(), 1u);
    for (const std::string& backup : backups) {
      const struct stat info = LinkStat(dir_ / backup);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
      EXPECT_EQ(info.st_uid, geteuid());
    }
    if (now == before_) {
      ++outcomes.old;
      outcomes.strayBackups += static_cast<int>(backups.size());
    } else if (now == after_) {
      ++outcomes.fresh;
      outcomes.strayBackups += static_cast<int>(backups.size());
    } else {
      // Being written: the old content must be whole in the backup.
      ASSERT_EQ(backups.size(), 1u) << "a page neither old nor new, and no backup";
      ASSERT_TRUE(ReadFileBytes(dir_ / backups[0]) == before_)
          << "the backup does not hold the complete old content";
      ++outcomes.inProgress;
    }
  }

  const TempDir& Dir() const { return dir_; }
  const std::string& After() const { return after_; }

 private:
  TempDir dir_;
  std::string before_, after_;
};

TEST(FaultProcess, AKillDuringAnInPlaceWriteLeavesOldNewOrTheOldContentInABackup) {
  OSTRABEL_LINUX_BINARY_ONLY("hard links and SIGKILL");
  KilledInPlace page;
  page.Reset();
  const auto started = Clock::now();
  ASSERT_EQ(WaitStatus(StartQuietly(page.Dir().Path(), {})), 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  ASSERT_TRUE(ReadFileBytes(page.Dir() / "page.link") == page.After());
  EXPECT_EQ(Backups(page.Dir().Path()).size(), 0u);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int64_t> anywhere(0, full.count());
  Outcomes outcomes;
  int runs = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline || runs < 12) {
    page.Reset();
    const pid_t pid = StartQuietly(page.Dir().Path(), {});
    std::this_thread::sleep_for(std::chrono::microseconds(anywhere(random)));
    kill(pid, SIGKILL);
    WaitStatus(pid);
    ++runs;
    page.Judge(outcomes);
    if (HasFatalFailure()) return;
  }
  std::printf(
      "%d kills at random moments: %d old, %d new, %d being written with the backup "
      "whole; %d backups left beside a whole page\n",
      runs, outcomes.old, outcomes.fresh, outcomes.inProgress, outcomes.strayBackups);
}

// Kills at the n-th write of the page, n picked at random: strace stops the run with SIGKILL as
// it makes that call, so every kill lands inside the in-place write.
TEST(FaultProcess, AKillAtAnyPieceOfTheWriteLeavesTheOldContentInABackup) {
  OSTRABEL_LINUX_BINARY_ONLY("strace");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("the sanitizer runtime's own calls under strace");
  if (Shell("command -v strace").status != 0) GTEST_SKIP() << "strace is not installed";
  KilledInPlace page;
  page.Reset();
  // How many positioned writes the run makes (the page's pieces, and whatever else it writes
  // that way): a run under strace, counted.
  const std::string log = page.Dir() / "count.log";
  const ShellResult counted =
      Shell("cd " + Quoted(page.Dir().Path()) + " && strace -f -qq -e trace=pwrite64 -o " +
            Quoted(log) + " " + Quoted(BinaryPath()) + " >/dev/null && grep -c pwrite64 " +
            Quoted(log) + "; rm -f " + Quoted(log));
  if (counted.output.find("ptrace") != std::string::npos) {
    GTEST_SKIP() << "strace refused: " << counted.output;
  }
  const int writes = std::atoi(counted.output.c_str());
  ASSERT_GT(writes, 4) << counted.output;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> anyWrite(1, writes);
  Outcomes outcomes;
  for (int round = 0; round < 8; ++round) {
    page.Reset();
    const int n = anyWrite(random);
    const ShellResult killed =
        Shell("cd " + Quoted(page.Dir().Path()) + " && strace -f -qq -o /dev/null " +
              "-e trace=pwrite64 -e inject=pwrite64:signal=KILL:when=" + std::to_string(n) + " " +
              Quoted(BinaryPath()) + " >/dev/null");
    EXPECT_NE(killed.status, 0) << "the run was not killed at write " << n;
    page.Judge(outcomes);
    if (HasFatalFailure()) return;
  }
  std::printf(
      "8 kills at random writes of %d: %d old, %d new, %d being written with the backup "
      "whole\n",
      writes, outcomes.old, outcomes.fresh, outcomes.inProgress);
  EXPECT_GT(outcomes.inProgress, 0);
}

// A run removes the temporary files of dead runs in the folders it works in: only files of its
// own naming (.ostrabel-<pid>-<16 hex digits>), owned by the user running it, whose process is
// gone. Backups, other users' files, a live run's file and other names stay; /n removes nothing.
// The id of a process that has ended (and been reaped), so no process has it now.
pid_t DeadProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> found;
  DIR* listing = opendir(folder.c_str());
  while (const dirent* entry = readdir(listing)) {
    if (IsSaveFile(entry->d_name, "")) found.push_back(entry->d_name);
  }
  closedir(listing);
  return found;
}

TEST(Temporaries, OnlyADeadRunsOwnTemporaryFilesAreRemoved) {
  OSTRABEL_LINUX_BINARY_ONLY("process ids and owners");
  const std::string dead = std::to_string(DeadProcess());
  const std::string live = std::to_string(getpid());
  const std::string hex = "0123456789abcdef";
  struct Entry {
    std::string name;
    bool otherOwner = false, symbolicLink = false;
    bool removed;
  };
  const std::vector<Entry> entries = {
      {".ostrabel-" + dead + "-" + hex, false, false, true},
      {"sub/.ostrabel-" + dead + "-" + hex, false, false, true},
      {".ostrabel-" + dead + "-fedcba9876543210", true, false, false},
      {".ostrabel-" + live + "-" + hex, false, false, false},
      {".ostrabel-" + dead + "-" + hex + ".bak", false, false, false},
      {".ostrabel-" + dead + "-0123", false, false, false},
      {".ostrabel-" + dead + "-aaaaaaaaaaaaaaaa", false, true, false},
  };
  const bool root = geteuid() == 0;
  for (const bool look : {true, false}) {
    SCOPED_TRACE(look ? "/n" : "a run");
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    WriteFileBytes(dir / "page.htm", "<img src=x.gif>\r\n");
    WriteFileBytes(dir / "target", "x");
    for (const Entry& entry : entries) {
      if (entry.symbolicLink) {
        ASSERT_EQ(symlink("target", (dir / entry.name).c_str()), 0);
      } else {
        WriteFileBytes(dir / entry.name, "part of a page");
      }
      if (entry.otherOwner && root) {
        ASSERT_EQ(chown((dir / entry.name).c_str(), kOtherUser, kOtherGroup), 0);
      }
    }
    const RunResult result = RunBounded(
        dir.Path(), look ? std::vector<std::string>{"/s", "/n"} : std::vector<std::string>{"/s"});
    // The look finds page.htm's tag to complete.
    EXPECT_EQ(result.status, look ? 3 : 0) << result.output;
    for (const Entry& entry : entries) {
      if (entry.otherOwner && !root) continue;
      const bool gone = LinkStat(dir / entry.name).st_ino == 0;
      EXPECT_EQ(gone, entry.removed && !look) << entry.name;
    }
  }
}

// FUSE file systems have no O_TMPFILE: the new content goes to a named temporary file for the
// whole write, and a kill can leave it partly written. The next run removes it.
TEST(Temporaries, APartialTemporaryFileOfAKilledRunIsRemovedByTheNextRun) {
  OSTRABEL_LINUX_BINARY_ONLY("FUSE and SIGKILL");
  MountedFs fs(FsKind::kBindfs);
  if (!fs.Refusal().empty()) GTEST_SKIP() << "bindfs: " << fs.Refusal();
  std::string page, fresh;
  while (page.size() < (8u << 20)) {
    page += "<img src=x.gif width=1 height=1> some text of the page\r\n";
    fresh +=
        "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\"> some text of the "
        "page\r\n";
  }
  const std::string folder = fs.Path();
  WriteFileBytes(folder + "/page.htm", page);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(WaitStatus(StartQuietly(folder, {})), 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int64_t> anywhere(full.count() / 4, full.count());
  std::vector<std::string> left;
  for (int round = 0; round < 60 && left.empty(); ++round) {
    WriteFileBytes(folder + "/page.htm", page);
    const pid_t pid = StartQuietly(folder, {});
    std::this_thread::sleep_for(std::chrono::microseconds(anywhere(random)));
    kill(pid, SIGKILL);
    WaitStatus(pid);
    left = Temporaries(folder);
    const std::string now = ReadFileBytes(folder + "/page.htm");
    ASSERT_TRUE(now == page || now == fresh) << "the page is neither old nor new";
  }
  if (left.empty()) GTEST_SKIP() << "no kill in 60 landed while the temporary file was written";
  std::printf("left by a kill: %s, %lld bytes of %zu\n", left[0].c_str(),
              static_cast<long long>(LinkStat(folder + "/" + left[0]).st_size), fresh.size());
  const RunResult next = RunBounded(folder);
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
  EXPECT_EQ(ReadFileBytes(folder + "/page.htm"), fresh);
}

}  // namespace
}  // namespace ostrabel::test
