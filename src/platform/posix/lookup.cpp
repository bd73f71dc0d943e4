#include "platform/posix/lookup.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace ostrabel::posix {
namespace {

// As many symbolic links in a row as the kernel follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// Set once the system refuses openat2 (a kernel before 5.6, or a filter in a container).
bool noOpenat2 = false;

int OpenPath(int base, const char* name, int flags) {
  int handle;
  do {
    handle = openat(base, name, O_PATH | O_CLOEXEC | flags);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

// The whole name in one lookup that refuses any symbolic link on the way: one system call for
// the usual name. -1 with ELOOP where a link stands on the way, ENOSYS where openat2 is refused.
int OpenWithoutLinks(const std::string& name, int flags = 0) {
  if (noOpenat2) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC | flags;
  how.resolve = RESOLVE_NO_SYMLINKS;
  long handle;
  do {
    handle = syscall(SYS_openat2, AT_FDCWD, name.c_str(), &how, sizeof how);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0 && (errno == ENOSYS || errno == EPERM)) {
    noOpenat2 = true;
    errno = ENOSYS;
  }
  return static_cast<int>(handle);
}

// The name component by component, each through the descriptor of the folder before it, links
// read and followed by hand. Keeps the folder and name of the last step for OpenFound.
bool Walk(const std::string& name, Found& found, std::vector<uid_t>& linkOwners) {
  std::string rest = name;
  HandleGuard at(OpenPath(AT_FDCWD, rest.starts_with('/') ? "/" : ".", O_DIRECTORY));
  if (!at.Held()) return false;
  int links = 0;
  for (;;) {
    // The next component; a trailing slash asks for a folder, which no picture is.
    while (rest.starts_with('/')) rest.erase(0, 1);
    if (rest.empty()) break;
    const size_t slash = rest.find('/');
    const std::string part = rest.substr(0, slash);
    rest = slash == std::string::npos ? "" : rest.substr(slash);
    if (part == ".") continue;
    HandleGuard next(OpenPath(at.Get(), part.c_str(), O_NOFOLLOW));
    if (!next.Held()) return false;
    struct stat info;
    if (fstat(next.Get(), &info) != 0) return false;
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) return false;
      linkOwners.push_back(info.st_uid);
      std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
      const ssize_t length = readlinkat(next.Get(), "", target.data(), target.size());
      if (length <= 0 || static_cast<size_t>(length) == target.size()) return false;
      target.resize(static_cast<size_t>(length));
      rest = target + rest;
      if (target.starts_with('/')) {
        at = HandleGuard(OpenPath(AT_FDCWD, "/", O_DIRECTORY));
        if (!at.Held()) return false;
      }
      continue;
    }
    if (!rest.empty() && !S_ISDIR(info.st_mode)) return false;
    if (rest.find_first_not_of('/') == std::string::npos) {
      if (!rest.empty()) return false;  // "a.gif/"
      found.parent = std::move(at);
      found.last = part;
      found.path = std::move(next);
      found.info = info;
      return true;
    }
    at = std::move(next);
  }
  return false;  // the name ends in a folder
}

}  // namespace

bool FindRegularFile(const std::string& name, Found& found) {
  if (name.empty() || !NameIsUsable(name)) return false;
  std::vector<uid_t> linkOwners;
  const int handle = OpenWithoutLinks(name);
  if (handle >= 0) {
    found.path = HandleGuard(handle);
    if (fstat(handle, &found.info) != 0) return false;
  } else if (errno != ELOOP && errno != ENOSYS) {
    return false;
  } else if (!Walk(name, found, linkOwners)) {
    return false;
  }
  // A folder, FIFO, device or socket is no picture and is never opened.
  if (!S_ISREG(found.info.st_mode)) return false;
  // A link is followed only when its owner is us or the owner of the file it leads to, as the
  // kernel does in sticky folders: so nobody can point a run at a file they may not read.
  for (const uid_t owner : linkOwners) {
    if (owner != Runner() && owner != found.info.st_uid) return false;
  }
  return true;
}

int PictureFolders::Find(std::string_view folder) {
  constexpr size_t kMostFolders = 16;
  for (const Held& held : folders_) {
    if (held.folder == folder) return held.handle.Held() ? held.handle.Get() : kNoFolder;
  }
  HandleGuard handle(OpenWithoutLinks(std::string(folder), O_DIRECTORY));
  // A missing folder is remembered too: its pictures are looked at once each.
  if (!handle.Held() && errno != ENOENT && errno != ENOTDIR) return kLookUp;
  if (folders_.size() == kMostFolders) folders_.clear();
  folders_.push_back(Held{std::string(folder), std::move(handle)});
  const Held& held = folders_.back();
  return held.handle.Held() ? held.handle.Get() : kNoFolder;
}

int OpenFound(const std::string& name, const Found& found) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  // Reading moves the access time unless the owner (or root) asks it not to.
  const bool mayKeepTime = Runner() == 0 || Runner() == found.info.st_uid;
  // Through the descriptor found: the kernel reopens that very file, not the name.
  const std::string proc = "/proc/self/fd/" + std::to_string(found.path.Get());
  int handle = OpenQuietly(AT_FDCWD, proc.c_str(), flags, mayKeepTime);
  if (handle < 0 && errno == ENOENT) {
    // No /proc mounted: the last step of the lookup again, refusing a link, and only where it
    // still holds the file found. (Only a device node laid there in between could be opened,
    // which takes the right to make one.)
    Found walked;
    std::vector<uid_t> owners;
    if (!Walk(name, walked, owners) || !SameFile(walked.info, found.info)) {
      errno = ESTALE;
      return -1;
    }
    handle = OpenQuietly(walked.parent.Get(), walked.last.c_str(), flags | O_NOFOLLOW, mayKeepTime);
  }
  if (handle < 0) return -1;
  struct stat opened;
  if (fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, found.info)) {
    close(handle);
    errno = ESTALE;
    return -1;
  }
  return handle;
}

}  // namespace ostrabel::posix
