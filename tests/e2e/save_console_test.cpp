// Standard output as parents hand it over: a non-blocking pipe that fills up, and a terminal,
// which must not receive the control characters of names raw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "e2e/e2e_support.h"
#include "e2e/save_support.h"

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

// Started with standard input, output or errors closed (as some launchers do), the run never
// writes its lines into a page: without standard output it ends with status 1 before any page
// is touched; without the others it works as usual.
struct DescriptorCase {
  const char* what;
  std::vector<int> closed;
  int status;
  bool saved;
};

const DescriptorCase kDescriptorCases[] = {
    {"input closed", {0}, 0, true},
    {"errors closed", {2}, 0, true},
    {"output closed", {1}, 1, false},
    {"input and output closed", {0, 1}, 1, false},
    {"all three closed", {0, 1, 2}, 1, false},
};

// Runs the binary in `folder` with the given standard descriptors closed; the others go to
// `log`. Its exit status.
int RunWithClosed(const std::string& folder, const std::vector<int>& closed,
                  const std::string& log) {
  std::vector<std::string> argv = BinaryCommand();
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) {
    if (std::find(closed.begin(), closed.end(), fd) != closed.end()) {
      posix_spawn_file_actions_addclose(&actions, fd);
    } else if (fd == 0) {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, fd, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0644);
    }
  }
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  return WaitStatus(pid);
}

TEST(StandardDescriptors, AClosedOneIsNeverAPage) {
  OSTRABEL_LINUX_BINARY_ONLY("closed descriptors");
  const std::string before = "<img src=x.gif>\r\n";
  for (const DescriptorCase& row : kDescriptorCases) {
    SCOPED_TRACE(row.what);
    TempDir dir, logs;
    WriteFileBytes(dir / "x.gif", Gif(32, 16));
    WriteFileBytes(dir / "a.htm", before);
    WriteFileBytes(dir / "b.htm", before);
    const struct stat old = LinkStat(dir / "a.htm");
    EXPECT_EQ(RunWithClosed(dir.Path(), row.closed, logs / "log"), row.status);
    const std::string after =
        "<IMG src=\"x.gif\" width=\"32\" height=\"16\" alt=\"\" border=\"0\">\r\n";
    for (const char* name : {"a.htm", "b.htm"}) {
      EXPECT_EQ(ReadFileBytes(dir / name), row.saved ? after : before) << name;
    }
    if (!row.saved) {
      // Not touched at all: not even replaced by the same bytes.
      EXPECT_EQ(LinkStat(dir / "a.htm").st_ino, old.st_ino);
    }
    const bool outputOpen = std::find(row.closed.begin(), row.closed.end(), 1) == row.closed.end();
    if (outputOpen) {
      EXPECT_EQ(MaskLocation(ReadFileBytes(logs / "log")),
                kBanner + " a.htm\r\n  x.gif (32 x 16)\r\n" + Report("0.01") +
                    " b.htm\r\n  x.gif (32 x 16)\r\n" + Report("0.01"));
    }
  }
}

// Every name the tool prints (name lines, probe lines, the - and + lines of /n, failure reports)
// reaches a terminal with its C0 controls, DEL and C1 controls (U+0080 to U+009F in UTF-8, and
// lone bytes 0x80 to 0x9F) shown as '?', so a page or picture name cannot send escape sequences;
// other characters (ü, €) stay. Files and pipes get every byte unchanged.
// Runs the binary in `folder` with a pseudo-terminal as standard output; what the terminal got.
RunResult RunOnTerminal(const std::string& folder, const std::vector<std::string>& arguments,
                        std::string& refusal) {
  RunResult result;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    refusal = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return result;
  }
  grantpt(master);
  unlockpt(master);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  tcgetattr(terminal, &mode);
  // Raw, so the terminal passes the tool's own CR LF as they are.
  cfmakeraw(&mode);
  tcsetattr(terminal, TCSANOW, &mode);
  std::vector<std::string> argv = BinaryCommand();
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, terminal, 1);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(terminal);
  if (rc != 0) {
    refusal = "spawn failed";
    close(master);
    return result;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the terminal's other side is closed
    result.output.append(buffer, static_cast<size_t>(got));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = MaskLocation(result.output);
  return result;
}

// ESC, then C1 controls as UTF-8 (U+009B, U+0085) and as lone bytes (0x9B, 0x90), DEL, and
// letters that must stay (ü, €, and the lone byte 0xE9 of Latin-1 é).
const std::string kDocument = "d\x1b[31m\xC2\x9B\x9B\x7F\xC3\xBC\xE2\x82\xAC\xE9.htm";
const std::string kDocumentShown = "d?[31m???\xC3\xBC\xE2\x82\xAC\xE9.htm";
const std::string kMissing = "m\x1b]0;t\x07\xC2\x85\x90.gif";
const std::string kMissingShown = "m?]0;t???.gif";
const std::string kLocked = "l\x1b[2J\x9B.jpg";
const std::string kLockedShown = "l?[2J?.jpg";

struct NameCase {
  const char* what;
  std::string page;
  std::vector<std::string> arguments;
  std::string piped, shown;  // the lines after the banner, on a pipe and on a terminal
  int status;
};

std::vector<NameCase> NameCases() {
  const std::string change =
      "<IMG src=\"" + kMissing + "\" width=\"\" height=\"\" alt=\"\" border=\"0\">";
  const std::string changeShown =
      "<IMG src=\"" + kMissingShown + "\" width=\"\" height=\"\" alt=\"\" border=\"0\">";
  return {
      {"name line, probe line and the - and + lines of /n",
       "<img src=\"" + kMissing + "\">\r\n",
       {"/n"},
       " " + kDocument + "\r\n  " + kMissing + " not found\r\n  - <img src=\"" + kMissing +
           "\">\r\n  + " + change + "\r\n" + Report("0.00"),
       " " + kDocumentShown + "\r\n  " + kMissingShown + " not found\r\n  - <img src=\"" +
           kMissingShown + "\">\r\n  + " + changeShown + "\r\n" + Report("0.00"),
       3},
      {"the failure report of a picture that cannot be opened",
       "<img src=\"" + kLocked + "\">\r\n",
       {},
       " " + kDocument + "\r\n" +
           FailureReport("EFOpenError", "Datei " + kLocked +
                                            " kann nicht ge\xC3\xB6"
                                            "ffnet werden"),
       " " + kDocumentShown + "\r\n" +
           FailureReport("EFOpenError", "Datei " + kLockedShown +
                                            " kann nicht ge\xC3\xB6"
                                            "ffnet werden"),
       1},
  };
}

TEST(Terminal, NamesReachATerminalWithoutControlsAndPipesUnchanged) {
  OSTRABEL_LINUX_BINARY_ONLY("a pseudo-terminal");
  for (const NameCase& row : NameCases()) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    WriteFileBytes(dir / kDocument, row.page);
    // A JPEG held exclusively by another process cannot be loaded: EFOpenError with its name.
    WriteFileBytes(dir / kLocked, Fixture("jpeg/baseline_227x149.jpg"));
    const int holder = open((dir / kLocked).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    std::string refusal;
    const RunResult shown = RunOnTerminal(dir.Path(), row.arguments, refusal);
    if (!refusal.empty()) GTEST_SKIP() << refusal;
    const RunResult piped = RunBounded(dir.Path(), row.arguments);
    close(holder);
    EXPECT_EQ(piped.status, row.status);
    EXPECT_EQ(piped.output, kBanner + row.piped);
    EXPECT_EQ(shown.status, row.status);
    EXPECT_EQ(shown.output, kBanner + row.shown);
  }
}

}  // namespace
}  // namespace ostrabel::test
