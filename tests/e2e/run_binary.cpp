/*
 * Starts the binary under test as a child process and collects everything it prints. The command
 * is the OSTRABEL_TEST_BINARY environment variable split into words, or the compiled-in
 * OSTRABEL_BINARY, and the path, target and shell form are all derived from it. RunOstrabel spawns
 * that command, behind an optional prefix, in a given folder with standard input from /dev/null.
 * It reads standard output and standard error through two pipes until both reach end of file, then
 * reaps the child for its status. Snapshot reads the regular files below a folder into a map, so
 * whole trees can be compared.
 */
#include "e2e/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace ostrabel::test {

std::vector<std::string> BinaryCommand() {
  const char* configured = std::getenv("OSTRABEL_TEST_BINARY");
  if (configured == nullptr || *configured == '\0') return {OSTRABEL_BINARY};
  std::vector<std::string> words;
  std::istringstream in(configured);
  // Words are split at whitespace only and quotes are not interpreted, so "wine64 /p/ostrabel.exe"
  // gives two words, runner then binary.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string BinaryPath() {
  return BinaryCommand().back();
}

std::string BinaryShellCommand() {
  std::string command;
  for (const std::string& word : BinaryCommand()) {
    if (!command.empty()) command += ' ';
    // Each word is wrapped in single quotes so the shell neither splits it nor expands patterns in
    // it.
    command += "'" + word + "'";
  }
  return command;
}

bool TargetIsWindows() {
  const std::string path = BinaryPath();
  // The name must be longer than four characters and end in exactly ".exe", lower case; "a.exe"
  // counts, ".exe" alone does not.
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

std::string ModuleFileName() {
  const std::string path = BinaryPath();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ForTarget(const std::string& linuxText, const std::string& windowsText) {
  return TargetIsWindows() ? windowsText : linuxText;
}

namespace {

void Drain(int fd, std::string& into) {
  char buffer[65536];
  // One read per readiness report; end of file or an error appends nothing, which the caller takes
  // as the pipe being finished.
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) into.append(buffer, static_cast<size_t>(n));
}

}  // namespace

RunResult RunOstrabel(const std::string& folder, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  std::vector<std::string> argv = options.prefix;
  for (const std::string& word : BinaryCommand()) argv.push_back(word);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  int out[2], err[2];
  // Close-on-exec keeps these descriptors out of the child; the copies made onto 1 and 2 by dup2
  // do not inherit the flag and stay open across exec.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The change of folder happens in the child before exec, so the test process keeps its own
  // working folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid;
  // posix_spawnp searches PATH for the first word, which is the prefix's command when one is
  // given, else the runner or the binary.
  int rc = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or the pipes would never report end of file and the loop
  // below would wait forever.
  close(out[1]);
  close(err[1]);
  if (rc != 0) throw std::runtime_error("spawn failed");

  RunResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    // A failing poll ends the loop with what was read so far.
    if (poll(fds, 2, -1) < 0) break;
    for (auto& p : fds) {
      // A finished pipe gets fd -1, which poll ignores.
      if (p.fd < 0 || p.revents == 0) continue;
      std::string& into = (p.fd == out[0]) ? result.output : result.errors;
      size_t before = into.size();
      Drain(p.fd, into);
      // Readiness with nothing read means end of file (or hang-up after all data is drained), so
      // that pipe is closed and no longer counted.
      if (into.size() == before) {
        close(p.fd);
        p.fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal is reported like a shell does: SIGPIPE, 13, gives 128 + 13 = 141.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace ostrabel::test

#include <filesystem>

#include "e2e/e2e_support.h"

namespace ostrabel::test {

// Keys are paths relative to folder, for example "site/page.html"; folders are not entries, and
// is_regular_file follows a symbolic link, so a link to a regular file is read through it.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    files[std::filesystem::relative(entry.path(), folder).string()] =
        ReadFileBytes(entry.path().string());
  }
  return files;
}

}  // namespace ostrabel::test
