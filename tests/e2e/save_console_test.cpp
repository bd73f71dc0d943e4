// Standard output as parents hand it over: a non-blocking pipe that fills up, and a terminal,
// which must not receive the control characters of names raw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "e2e/e2e_support.h"

extern char** environ;

namespace ostrabel::test {
namespace {

struct Outcome {
  std::string output;
  int status = -1;
};

// Runs the binary in `folder` with `out` as its standard output, and reads `reader` (the other
// end) until the run has finished, starting only after `readAfter`.
Outcome RunWithOutput(const std::string& folder, int out, int reader,
                      std::chrono::milliseconds readAfter) {
  std::vector<std::string> argv = BinaryCommand();
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addclose(&actions, reader);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out);
  Outcome outcome;
  if (rc != 0) {
    ADD_FAILURE() << "spawn failed: " << rc;
    return outcome;
  }
  std::this_thread::sleep_for(readAfter);
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(reader, buffer, sizeof buffer);
    if (got <= 0) break;  // end of the pipe, or EIO once the terminal's other side is closed
    outcome.output.append(buffer, static_cast<size_t>(got));
  }
  close(reader);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

TEST(SaveConsole, ANonBlockingPipeThatFillsUpGetsEveryByte) {
  OSTRABEL_LINUX_BINARY_ONLY("a non-blocking pipe as standard output");
  TempDir dir;
  // Some 90 KB of picture lines, more than a pipe holds.
  std::string page, expected = kBanner + " page.htm\r\n";
  for (int i = 0; i < 4000; ++i) {
    const std::string name = "missing" + std::to_string(i) + ".gif";
    page += "<img src=" + name + ">\r\n";
    expected += "  " + name + " not found\r\n";
  }
  WriteFileBytes(dir / "page.htm", page);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  const Outcome outcome =
      RunWithOutput(dir.Path(), ends[1], ends[0], std::chrono::milliseconds(300));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, expected + Report("0.00"));
}

TEST(SaveConsole, ATerminalSeesControlCharactersInNamesAsQuestionMarks) {
  OSTRABEL_LINUX_BINARY_ONLY("a pseudo-terminal");
  TempDir dir;
  const std::string name = "p\x1b[31m.htm";
  WriteFileBytes(dir / name, "<img src=\"\x1b]0;x\x07.gif\">\r\n");
  const std::string lines = " p?[31m.htm\r\n  ?]0;x?.gif not found\r\n";
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  // Raw, so the terminal passes the tool's own CR LF as they are.
  termios mode{};
  ASSERT_EQ(tcgetattr(terminal, &mode), 0);
  cfmakeraw(&mode);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);
  const Outcome onTerminal =
      RunWithOutput(dir.Path(), terminal, master, std::chrono::milliseconds(0));
  EXPECT_EQ(onTerminal.status, 0);
  EXPECT_EQ(onTerminal.output, kBanner + lines + Report("0.00"));
  // A pipe gets the names' bytes unchanged.
  const RunResult piped = RunOstrabel(dir.Path(), {});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output,
            kBanner + " " + name + "\r\n  \x1b]0;x\x07.gif not found\r\n" + Report("0.00"));
}

}  // namespace
}  // namespace ostrabel::test
