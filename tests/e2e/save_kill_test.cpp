// A run killed at random moments while it writes documents in place (they are hard-linked, so a
// new file cannot stand in for them): each document is its old content, its new one, or, as the
// documentation says of this path, the new content written over the old up to some byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "e2e/save_support.h"

namespace ostrabel::test {
namespace {

using Clock = std::chrono::steady_clock;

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

TEST(SaveKill, AKillWhileWritingInPlaceLeavesOldNewOrTheNewWrittenOverTheOld) {
  OSTRABEL_LINUX_BINARY_ONLY("hard links and SIGKILL");
  TempDir dir;
  const int count = 16;
  std::vector<std::string> names, before, after;
  for (int d = 0; d < count; ++d) {
    std::string old, fresh;
    for (int l = 0; l < 50; ++l) {
      const std::string text = " document " + std::to_string(d) + " line " + std::to_string(l);
      old += "<img src=x.gif width=1 height=1>" + text + "\r\n";
      fresh += "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">" + text + "\r\n";
    }
    std::string filler;
    while (filler.size() < 400000) filler += "plain text of document " + std::to_string(d) + ";";
    char name[32];
    std::snprintf(name, sizeof name, "page%03d.htm", d);
    names.push_back(name);
    before.push_back(old + filler + "\r\n");
    after.push_back(fresh + filler + "\r\n");
  }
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

}  // namespace
}  // namespace ostrabel::test
