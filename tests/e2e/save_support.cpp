/*
 * Starts the binary under test as a child process and collects its exit status and output.
 * StartQuietly and WaitStatus start and reap a run in two steps, so a caller can signal the child
 * in between. RunPaused does both in one call, and when it is given a callback it also stops the
 * run before each save. It does this through a FIFO named in the child's environment, and polls
 * /proc/<pid>/fd through HoldsOpen to tell one pause from the next. LinkStat gives inode 0 for a
 * path it cannot lstat, instead of failing.
 */
#include "e2e/save_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace ostrabel::test {

pid_t StartQuietly(const std::string& folder, const std::vector<std::string>& arguments,
                   const std::string& outputFile) {
  // The char pointers in raw point into the strings of argv, so argv must outlive the posix_spawn
  // call below.
  std::vector<std::string> argv = {BinaryPath()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Standard output creates and truncates the output file first. Standard errors then opens that
  // same file without O_CREAT, so it relies on the file existing by then.
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, outputFile.c_str(), O_WRONLY | O_APPEND, 0);
  // A glibc extension: the child changes into folder before it runs the binary, and the parent's
  // own directory is left alone.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  // Unlike posix_spawnp, posix_spawn does not search PATH, so the path from BinaryPath is used
  // exactly as given.
  int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // On failure the caller still gets pid -1, and the test goes on with a recorded failure.
  if (rc != 0) ADD_FAILURE() << "spawn failed: " << rc;
  return pid;
}

int WaitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A run ended by a signal maps past any exit status. For example, SIGKILL (9) gives 128 + 9 =
  // 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// Whether the process has `path` open.
bool HoldsOpen(pid_t pid, const std::string& path) {
  // Each entry under /proc/<pid>/fd is a symbolic link to what that descriptor has open. The "."
  // and ".." entries are not links, so readlink fails on them and they are skipped. A process that
  // is gone gives false, because opendir fails.
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return false;
  bool holds = false;
  while (const dirent* entry = readdir(listing)) {
    char target[4096];
    const ssize_t length =
        readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<size_t>(length)) == path) holds = true;
  }
  closedir(listing);
  return holds;
}

}  // namespace

RunResult RunPaused(const std::string& folder, const std::function<void()>& atPause,
                    const std::vector<std::string>& prefix,
                    const std::vector<std::string>& arguments) {
  TempDir scratch;
  const std::string fifo = scratch / "pause";
  const std::string log = scratch / "output";
  if (atPause) {
    // The FIFO exists only when there is a callback. Without one, the hook variable is never set
    // and the run does not pause.
    if (mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
    // The binary may run as another user.
    chmod(scratch.Path().c_str(), 0755);
    // The folder and the FIFO are opened to other users, because a prefix such as setpriv may run
    // the binary as a user other than the test's.
    chmod(fifo.c_str(), 0666);
  }
  std::vector<std::string> argv = prefix;
  // Prefix words come first, so posix_spawnp looks up prefix[0] (setpriv, unshare) on PATH, or the
  // binary command itself when there is no prefix.
  for (const std::string& word : BinaryCommand()) argv.push_back(word);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> rawArgs;
  for (auto& a : argv) rawArgs.push_back(a.data());
  rawArgs.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  // The child gets the test's whole environment plus the hook variable that names the FIFO.
  if (atPause) env.push_back("OSTRABEL_TEST_PAUSE_BEFORE_SAVE=" + fifo);
  std::vector<char*> rawEnv;
  for (auto& e : env) rawEnv.push_back(e.data());
  rawEnv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Only standard output goes to the log, and standard errors stays the test's own.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, rawArgs[0], &actions, nullptr, rawArgs.data(), rawEnv.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  if (rc != 0) {
    ADD_FAILURE() << "spawn failed: " << rc;
    return result;
  }
  int status = 0;
  bool exited = false;
  if (atPause) {
    // The FIFO opens for writing only once the run waits on it for reading; it waits again before
    // each further save, until it ends.
    int pauses = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!exited && std::chrono::steady_clock::now() < deadline) {
      // A non-blocking open for writing fails while nothing has the FIFO open for reading. So
      // success here means the run has reached a pause and is waiting in its open.
      const int handle = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (handle >= 0) {
        // The run's open of the FIFO returns once a writer came: wait until it holds it, so the
        // end of this pause can be told from the next one.
        while (!exited && !HoldsOpen(pid, fifo)) {
          exited = waitpid(pid, &status, WNOHANG) == pid;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ++pauses;
        // The callback runs while this writer end is still open. The run, reading the FIFO, gets
        // end of file only at close(handle), so it stays stopped for the whole callback.
        atPause();
        close(handle);
        // The run reads the end of the FIFO and closes it; only a new pause opens it again.
        while (!exited && HoldsOpen(pid, fifo)) {
          exited = waitpid(pid, &status, WNOHANG) == pid;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        continue;
      }
      // No reader yet: check whether the run has ended, and if not, try again after 2 ms.
      exited = waitpid(pid, &status, WNOHANG) == pid;
      if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!exited) {
      ADD_FAILURE() << "the run did not end within 20 s";
      // The killed child is reaped by the waitpid below, so its status reads as 137.
      kill(pid, SIGKILL);
    } else if (pauses == 0) {
      ADD_FAILURE() << "the run never paused before saving";
    }
  }
  // This covers runs without a callback and runs killed at the deadline. A run already reaped
  // inside the loop is not waited on again.
  if (!exited) waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = MaskLocation(ReadFileBytes(log));
  return result;
}

// lstat does not follow a symbolic link, so a link is reported as the link itself. On failure the
// struct stays zeroed with st_ino 0, and any inode comparison against a real file shows the
// difference.
struct stat LinkStat(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) info.st_ino = 0;
  return info;
}

}  // namespace ostrabel::test
