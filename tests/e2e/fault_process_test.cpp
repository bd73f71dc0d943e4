// The run meeting other processes: killed at random moments (documents replaced by a new file,
// and hard-linked documents written in place), and two runs over the same folder. Every document
// must always be byte for byte its old or its new content, or, written in place, the new
// content written over the old up to some byte. A new way to kill or disturb a run goes here.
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

#include "e2e/save_support.h"

namespace ostrabel::test {
namespace {

using Clock = std::chrono::steady_clock;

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

// The new content written over the old from the start, up to some byte.
bool IsPartlyWritten(const std::string& now, const std::string& before, const std::string& after) {
  size_t k = 0;
  while (k < now.size() && k < after.size() && now[k] == after[k]) ++k;
  for (size_t cut = k + 1; cut-- > 0;) {
    const std::string candidate =
        after.substr(0, cut) + (cut < before.size() ? before.substr(cut) : "");
    if (candidate == now) return true;
    if (cut + 4096 < k)
      break;  // writes reach the disk in whole pages; looking further back is useless
  }
  return false;
}

TEST(FaultProcess, AKillWhileWritingInPlaceLeavesOldNewOrTheNewWrittenOverTheOld) {
  OSTRABEL_LINUX_BINARY_ONLY("hard links and SIGKILL");
  TempDir dir;
  const int count = 16;
  const Documents documents = MakeDocuments(count, 50, 400000);
  const std::vector<std::string>& names = documents.names;
  const std::vector<std::string>& before = documents.before;
  const std::vector<std::string>& after = documents.after;
  auto reset = [&] {
    for (int d = 0; d < count; ++d) {
      WriteFileBytes(dir / names[d], before[d]);
      const std::string other = dir / (names[d] + ".link");
      unlink(other.c_str());
      ASSERT_EQ(link((dir / names[d]).c_str(), other.c_str()), 0);
    }
  };
  reset();
  const auto started = Clock::now();
  WaitStatus(StartQuietly(dir.Path(), {}));
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  for (int d = 0; d < count; ++d) ASSERT_EQ(ReadFileBytes(dir / (names[d] + ".link")), after[d]);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int64_t> anywhere(0, full.count());
  int runs = 0, partial = 0, interrupted = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline || runs < 6) {
    reset();
    const pid_t pid = StartQuietly(dir.Path(), {});
    std::this_thread::sleep_for(std::chrono::microseconds(anywhere(random)));
    kill(pid, SIGKILL);
    WaitStatus(pid);
    ++runs;
    int done = 0;
    for (int d = 0; d < count; ++d) {
      const std::string now = ReadFileBytes(dir / names[d]);
      // The other name is the same file, whatever it holds.
      ASSERT_EQ(ReadFileBytes(dir / (names[d] + ".link")), now);
      if (now == after[d]) {
        ++done;
      } else if (now != before[d]) {
        ASSERT_TRUE(IsPartlyWritten(now, before[d], after[d]))
            << names[d] << " is neither old, new nor the new written over the old";
        ++partial;
      }
    }
    if (done > 0 && done < count) ++interrupted;
  }
  EXPECT_GT(interrupted, 0) << "no kill landed in the middle of a run";
  std::printf("%d runs killed, %d in mid-run, %d documents left partly written\n", runs,
              interrupted, partial);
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

}  // namespace
}  // namespace ostrabel::test
