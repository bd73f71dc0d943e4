// What a run does to a tree, seen from outside it: the changes inotify reports, the state of
// every entry (inode, size, times, owner, mode), and the system calls it makes (strace). The
// tests of "nothing written" and "never opened" judge by these, not by the tool's own word.
#pragma once

#include <sys/inotify.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_binary.h"

namespace ostrabel::test {

// Everything but reading: what "nothing written" rules out.
inline constexpr uint32_t kChangeEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE |
                                          IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                          IN_MOVE_SELF;

// Watches every folder below `root` (and the files in them) from construction on.
class TreeWatch {
 public:
  explicit TreeWatch(const std::string& root, uint32_t events = kChangeEvents);
  ~TreeWatch();
  TreeWatch(const TreeWatch&) = delete;
  TreeWatch& operator=(const TreeWatch&) = delete;
  // The events so far, each as "path: NAMES", where path is relative to the root.
  std::vector<std::string> Events();
  // Whether the watch could be set up; else the reason.
  const std::string& Refusal() const { return refusal_; }

 private:
  int handle_ = -1;
  std::string refusal_;
  std::map<int, std::string> folders_;  // watch descriptor → folder relative to the root
};

struct EntryState {
  ino_t inode = 0;
  off_t size = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  int64_t accessedNs = 0;
  bool operator==(const EntryState& other) const;
};

// Every entry below root (folders and the root itself included, links not followed), by path
// relative to it, with what lstat says. Access times are compared only where asked.
std::map<std::string, EntryState> TreeState(const std::string& root);
// The differences between two states, one line each ("" when none); access times only with
// `withAccess`.
std::string StateDifferences(const std::map<std::string, EntryState>& before,
                             const std::map<std::string, EntryState>& after,
                             bool withAccess = false);

// A run under strace -f -y: every system call the binary made, one per line, fds shown with
// the files they name.
struct TracedRun {
  RunResult run;
  std::vector<std::string> calls;
  std::string refusal;  // strace missing or refused
};
TracedRun RunTraced(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {},
                    const std::vector<std::string>& prefix = {});

// The calls that change a file or folder (writes, truncation, renames, removal, links, modes,
// owners, attributes, times, space) or open one for writing or creation, and every exclusive
// lock, whose arguments mention `place` (an absolute path) or a relative name taken in the
// folder the run started in.
std::vector<std::string> ChangingCalls(const TracedRun& traced, const std::string& place);

}  // namespace ostrabel::test
