/*
 * Records what a run does to a folder tree, in three ways. TreeWatch puts an inotify watch on
 * every folder under a root and turns the queued events into "path: NAMES" lines. TreeState stats
 * every entry, and StateDifferences compares two such maps. RunTraced runs the binary under
 * strace, and ChangingCalls picks from that log the calls that change something at or below a
 * place. A TreeWatch must be built and a TreeState taken before the run, then Events or a second
 * TreeState read after it.
 */
#include "e2e/observe.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>

#include "e2e/file_systems.h"
#include "support/test_support.h"

namespace ostrabel::test {

namespace {

// Joins the names of the set bits in the table's order with '|': IN_OPEN|IN_MODIFY gives
// "MODIFY|OPEN". Bits outside the table, such as IN_ISDIR, are dropped, and no known bit gives "".
std::string EventNames(uint32_t mask) {
  static const std::pair<uint32_t, const char*> kNames[] = {{IN_ACCESS, "ACCESS"},
                                                            {IN_MODIFY, "MODIFY"},
                                                            {IN_ATTRIB, "ATTRIB"},
                                                            {IN_CLOSE_WRITE, "CLOSE_WRITE"},
                                                            {IN_CLOSE_NOWRITE, "CLOSE_NOWRITE"},
                                                            {IN_OPEN, "OPEN"},
                                                            {IN_MOVED_FROM, "MOVED_FROM"},
                                                            {IN_MOVED_TO, "MOVED_TO"},
                                                            {IN_CREATE, "CREATE"},
                                                            {IN_DELETE, "DELETE"},
                                                            {IN_DELETE_SELF, "DELETE_SELF"},
                                                            {IN_MOVE_SELF, "MOVE_SELF"}};
  std::string names;
  for (const auto& [bit, name] : kNames) {
    if ((mask & bit) == 0) continue;
    if (!names.empty()) names += '|';
    names += name;
  }
  return names;
}

// Nanoseconds since the epoch in 64 bits: {2, 5} gives 2000000005.
int64_t Ns(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

// Walks the folders depth first from a stack of relative paths, starting with "" for the root. It
// keeps each watch's descriptor in folders_ so Events can rebuild paths. Children come from
// TreeState of that folder, keeping only direct entries (no '/') that are folders. The first
// failure sets refusal_ and stops the walk. Folders made later are not watched.
TreeWatch::TreeWatch(const std::string& root, uint32_t events) {
  handle_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (handle_ < 0) {
    refusal_ = std::string("inotify_init1: ") + std::strerror(errno);
    return;
  }
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string relative = pending.back();
    pending.pop_back();
    const std::string path = relative.empty() ? root : root + "/" + relative;
    // IN_ONLYDIR makes the call fail on anything that is not a folder.
    const int watch = inotify_add_watch(handle_, path.c_str(), events | IN_ONLYDIR);
    if (watch < 0) {
      refusal_ = "inotify_add_watch " + path + ": " + std::strerror(errno);
      return;
    }
    folders_[watch] = relative;
    for (const auto& [name, state] : TreeState(path)) {
      if (!name.empty() && name.find('/') == std::string::npos && S_ISDIR(state.mode)) {
        pending.push_back(relative.empty() ? name : relative + "/" + name);
      }
    }
  }
}

TreeWatch::~TreeWatch() {
  if (handle_ >= 0) close(handle_);
}

// Drains the non-blocking queue until read returns 0 or -1 (-1 once it is empty). Each record is
// the header plus `len` bytes of padded name, so the step is their sum. The root itself is shown
// as ".".
std::vector<std::string> TreeWatch::Events() {
  std::vector<std::string> events;
  if (handle_ < 0) return events;
  // Aligned so the cast to inotify_event below is valid.
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    const ssize_t got = read(handle_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // IN_IGNORED only reports a watch going away, not a change to the tree.
      if (event->mask & IN_IGNORED) continue;
      std::string path = folders_[event->wd];
      if (event->len > 0) {
        if (!path.empty()) path += '/';
        path += event->name;
      }
      events.push_back((path.empty() ? "." : path) + ": " + EventNames(event->mask));
    }
  }
  return events;
}

// Access time is left out, so reading alone counts as no change; StateDifferences checks it only
// on request.
bool EntryState::operator==(const EntryState& other) const {
  return inode == other.inode && size == other.size && mode == other.mode && owner == other.owner &&
         group == other.group && links == other.links && modifiedNs == other.modifiedNs &&
         changedNs == other.changedNs;
}

// nftw takes a plain function, so the captureless lambda reaches the map and the root length
// through thread-local pointers. Keys are relative to the root, and the root's own key is "".
// FTW_PHYS stats links themselves instead of following them. The result of nftw is ignored, so a
// root that cannot be walked gives an empty map.
std::map<std::string, EntryState> TreeState(const std::string& root) {
  static thread_local std::map<std::string, EntryState>* collecting = nullptr;
  static thread_local size_t rootLength = 0;
  std::map<std::string, EntryState> states;
  collecting = &states;
  rootLength = root.size();
  nftw(
      root.c_str(),
      [](const char* path, const struct stat* info, int, FTW*) {
        // Root "/tmp/a" and path "/tmp/a/b/c" give "b/c".
        std::string relative = path + rootLength;
        if (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
        EntryState& state = (*collecting)[relative];
        state.inode = info->st_ino;
        state.size = info->st_size;
        state.mode = info->st_mode;
        state.owner = info->st_uid;
        state.group = info->st_gid;
        state.links = info->st_nlink;
        state.modifiedNs = Ns(info->st_mtim);
        state.changedNs = Ns(info->st_ctim);
        state.accessedNs = Ns(info->st_atim);
        return 0;
      },
      64, FTW_PHYS);
  collecting = nullptr;
  return states;
}

// Each path of `before` gives "gone", or one line with inode, size, times and links when any
// compared field differs. When `withAccess` is set and nothing else differs, a changed atime gives
// an atime line. Paths only in `after` give "new". An empty result means the two maps agree.
std::string StateDifferences(const std::map<std::string, EntryState>& before,
                             const std::map<std::string, EntryState>& after, bool withAccess) {
  std::ostringstream differences;
  for (const auto& [path, state] : before) {
    const auto now = after.find(path);
    if (now == after.end()) {
      differences << path << ": gone\n";
    } else if (!(now->second == state)) {
      differences << path << ": inode " << state.inode << "→" << now->second.inode << ", size "
                  << state.size << "→" << now->second.size << ", mtime " << state.modifiedNs << "→"
                  << now->second.modifiedNs << ", ctime " << state.changedNs << "→"
                  << now->second.changedNs << ", links " << state.links << "→" << now->second.links
                  << "\n";
    } else if (withAccess && now->second.accessedNs != state.accessedNs) {
      differences << path << ": atime " << state.accessedNs << "→" << now->second.accessedNs
                  << "\n";
    }
  }
  for (const auto& [path, state] : after) {
    if (before.count(path) == 0) differences << path << ": new\n";
  }
  return differences.str();
}

TracedRun RunTraced(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment,
                    const std::vector<std::string>& prefix) {
  TracedRun traced;
  if (Shell("command -v strace").status != 0) {
    traced.refusal = "strace is not installed";
    return traced;
  }
  TempDir scratch;
  chmod(scratch.Path().c_str(), 0777);
  const std::string log = scratch / "calls";
  RunOptions options;
  options.prefix = {"env"};
  // The variables follow "env", so both strace and the program see them.
  for (const std::string& variable : environment) options.prefix.push_back(variable);
  // -f follows forks, -y prints descriptors with their files, -qq drops attach and exit notes, and
  // -s 512 keeps strings up to 512 bytes. -X raw prints flags as numbers, which OpensForChange and
  // LocksExclusively parse.
  options.prefix.insert(options.prefix.end(),
                        {"strace", "-f", "-y", "-qq", "-s", "512", "-X", "raw", "-o", log});
  // The caller's prefix runs under strace, so whatever it starts is traced too.
  options.prefix.insert(options.prefix.end(), prefix.begin(), prefix.end());
  traced.run = RunOstrabel(folder, arguments, options);
  std::string text;
  try {
    text = ReadFileBytes(log);
  } catch (...) {
    traced.refusal = "strace wrote nothing: " + traced.run.errors;
    return traced;
  }
  // A short log that mentions PTRACE is strace's own refusal, not a trace.
  if (text.find("PTRACE") != std::string::npos && text.size() < 200) {
    traced.refusal = "strace refused: " + text;
    return traced;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) traced.calls.push_back(line);
  return traced;
}

namespace {

// One line of strace -f -y -X raw: "PID name(args) = result".
struct Call {
  std::string name;
  std::string args;  // from after the opening parenthesis
};

// Skips the pid and spaces; the name runs up to '(' and may hold only lowercase letters, digits
// and '_'. Lines such as "--- SIGCHLD" or "<... read resumed>" are rejected, while "123
// openat(-100</d>, ..." gives the name "openat".
bool ParseCall(const std::string& line, Call& call) {
  size_t at = 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
  while (at < line.size() && line[at] == ' ') ++at;
  const size_t open = line.find('(', at);
  if (open == std::string::npos) return false;
  call.name = line.substr(at, open - at);
  for (const char c : call.name) {
    if (!std::islower(static_cast<unsigned char>(c)) &&
        !std::isdigit(static_cast<unsigned char>(c)) && c != '_') {
      return false;
    }
  }
  call.args = line.substr(open + 1);
  return !call.name.empty();
}

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// The first argument as the file it names: a path ("..."), or a descriptor shown with its file
// ("3</path>"), with a name after it taken relative to that folder. AT_FDCWD is the run's current
// folder, shown as well; `place` where it is not.
std::string Target(const Call& call, const std::string& place) {
  // "-100</srv>, \"p.htm\", ..." gives "/srv/p.htm", and "3</srv/x>, 5" gives "/srv/x". A bare
  // "-100, \"p\"" gives place + "/p". A descriptor shown without its file leaves the folder empty,
  // so a relative name becomes "/name".
  const std::string& args = call.args;
  if (args.starts_with('"')) {
    const std::string path = args.substr(1, args.find('"', 1) - 1);
    return path.starts_with('/') ? path : place + "/" + path;
  }
  size_t at = 0;
  if (at < args.size() && args[at] == '-') ++at;
  while (at < args.size() && std::isdigit(static_cast<unsigned char>(args[at]))) ++at;
  const bool currentFolder = args.compare(0, at, "-100") == 0;
  std::string folder;
  if (at < args.size() && args[at] == '<') {
    const size_t close = args.find('>', at);
    folder = args.substr(at + 1, close - at - 1);
    at = close + 1;
  }
  if (folder.empty()) folder = currentFolder ? place : "";
  if (args.compare(at, 3, ", \"") != 0) return folder;
  const size_t start = at + 3;
  const std::string path = args.substr(start, args.find('"', start) - start);
  return path.starts_with('/') ? path : folder + "/" + path;
}

// Opened for writing, creating or truncating: the flag word after the path (openat2: flags=).
bool OpensForChange(const Call& call) {
  // Any call without a path string is taken as a change.
  if (call.name == "creat") return true;
  if (!OneOf(call.name, {"open", "openat", "openat2"})) return false;
  size_t at = call.args.find("\", ");
  if (at == std::string::npos) return true;
  at += 3;
  if (call.args.compare(at, 7, "{flags=") == 0) at += 7;
  // Base 0 reads the raw hex: "0x41" is O_WRONLY|O_CREAT, which counts as a change.
  const unsigned long flags = std::strtoul(call.args.c_str() + at, nullptr, 0);
  constexpr unsigned long kChange = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | 020000000;
  return (flags & kChange) != 0;
}

// Matched by name only; the target is the first argument, for write the descriptor shown with its
// file.
bool Changes(const Call& call) {
  return OneOf(
      call.name,
      {"write",     "pwrite64",  "writev",      "pwritev",      "pwritev2",        "ftruncate",
       "truncate",  "rename",    "renameat",    "renameat2",    "unlink",          "unlinkat",
       "rmdir",     "link",      "linkat",      "symlink",      "symlinkat",       "mkdir",
       "mkdirat",   "mknod",     "mknodat",     "chmod",        "fchmod",          "fchmodat",
       "fchmodat2", "chown",     "fchown",      "lchown",       "fchownat",        "setxattr",
       "lsetxattr", "fsetxattr", "removexattr", "lremovexattr", "fremovexattr",    "utime",
       "utimes",    "utimensat", "futimesat",   "fallocate",    "copy_file_range", "sendfile",
       "splice"});
}

// flock with LOCK_EX (2), LOCK_NB or not.
bool LocksExclusively(const Call& call) {
  // "3</d/p>, 6" (LOCK_EX|LOCK_NB) counts; "3</d/p>, 1" (LOCK_SH) does not.
  if (call.name != "flock") return false;
  const size_t comma = call.args.find(", ");
  if (comma == std::string::npos) return false;
  const unsigned long operation = std::strtoul(call.args.c_str() + comma + 2, nullptr, 0);
  return (operation & 2) != 0;
}

}  // namespace

// Returns the whole strace lines, in log order.
std::vector<std::string> ChangingCalls(const TracedRun& traced, const std::string& place) {
  std::vector<std::string> found;
  for (const std::string& line : traced.calls) {
    Call call;
    if (!ParseCall(line, call)) continue;
    const std::string target = Target(call, place);
    // The prefix test includes the '/', so "/srv/site2" is not inside "/srv/site".
    const bool inPlace = target == place || target.rfind(place + "/", 0) == 0;
    if (inPlace && (LocksExclusively(call) || OpensForChange(call) || Changes(call))) {
      found.push_back(line);
    }
  }
  return found;
}

}  // namespace ostrabel::test
