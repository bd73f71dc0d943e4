#include "platform/posix/document_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "common/errors.h"
#include "platform/system_errors.h"

namespace ostrabel::posix {
namespace {

constexpr int kNameAttempts = 100;

// An unpredictable name for a temporary file, so nobody can lay one out in its way.
std::string TemporaryName() {
  unsigned char random[8];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    std::random_device device;
    for (auto& byte : random) byte = static_cast<unsigned char>(device());
  }
  std::string name = ".ostrabel-" + std::to_string(getpid()) + "-";
  char hex[3];
  for (const unsigned char byte : random) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  return name;
}

// The attribute names of a file, each ended by a NUL; false where they cannot be listed.
bool ListAttributes(int handle, std::string& names) {
  ssize_t size = flistxattr(handle, nullptr, 0);
  if (size < 0) {
    names.clear();
    return errno == ENOTSUP;
  }
  names.assign(static_cast<size_t>(size), '\0');
  size = flistxattr(handle, names.data(), names.size());
  if (size < 0) return false;  // changed meanwhile: keep the file and write in place
  names.resize(static_cast<size_t>(size));
  return true;
}

}  // namespace

void PosixDocumentFile::Replace(ContentSource& content) {
  PrepareToSave();
  if (CanReplaceAtomically() && ReplaceAtomically(content)) return;
  ReplaceInPlace(content);
}

// The atomic replacement keeps everything only for a file with one name, in a folder we may
// write in, whose owner and group we can give the new file (that is tried when it is made).
bool PosixDocumentFile::CanReplaceAtomically() const {
  if (read_.st_nlink != 1) return false;
  if (faccessat(folder_, ".", W_OK, AT_EACCESS) != 0) return false;
  struct stat folder;
  if (fstat(folder_, &folder) != 0) return false;
  // In a sticky folder only the owners of the file or the folder may rename over it.
  const uid_t us = geteuid();
  return (folder.st_mode & S_ISVTX) == 0 || us == 0 || us == read_.st_uid || us == folder.st_uid;
}

// A new file beside the document, written, synced and renamed over it: a crash or kill leaves
// the old content or the new, never a mix. False, with nothing left behind and the document as
// it was, where the new file could not keep what the document has (owner, group, extended
// attributes and ACLs) or the folder refuses it; the document is then written in place.
bool PosixDocumentFile::ReplaceAtomically(ContentSource& content) {
  bool anonymous = true;
  for (int attempt = 0; attempt < 2; ++attempt, anonymous = false) {
    std::string name;
    HandleGuard temporary = CreateTemporary(anonymous, name);
    if (!temporary.Held()) {
      if (anonymous) continue;
      return false;
    }
    try {
      if (!FillTemporary(temporary.Get(), content)) {
        if (!name.empty()) unlinkat(folder_, name.c_str(), 0);
        return false;
      }
      if (anonymous && !LinkAnonymous(temporary.Get(), name)) continue;
      CheckUnchangedSinceRead();
      if (renameat(folder_, name.c_str(), folder_, name_.c_str()) != 0) {
        const int error = errno;
        unlinkat(folder_, name.c_str(), 0);
        if (RefusedByRights(error)) return false;
        errno = error;
        RaiseLastError(RaiseSite());
      }
      return true;
    } catch (...) {
      if (!name.empty()) unlinkat(folder_, name.c_str(), 0);
      throw;
    }
  }
  return false;
}

// An anonymous file (O_TMPFILE) where the file system has them, else one under a random name
// that nobody else can have laid out. Not held: the folder refused it.
HandleGuard PosixDocumentFile::CreateTemporary(bool anonymous, std::string& name) const {
  name.clear();
  if (anonymous) {
    const int handle = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kTemporaryMode);
    if (handle < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
        !RefusedByRights(errno)) {
      RaiseLastError(RaiseSite());
    }
    return HandleGuard(handle);
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName();
    const int handle = openat(folder_, candidate.c_str(),
                              O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, kTemporaryMode);
    if (handle >= 0) {
      name = std::move(candidate);
      return HandleGuard(handle);
    }
    if (RefusedByRights(errno)) return HandleGuard();
    if (errno != EEXIST) RaiseLastError(RaiseSite());
  }
  RaiseLastError(RaiseSite());
}

// The content, then owner and group, every extended attribute (ACLs and security labels are
// such attributes) and the permission bits (last, since an ACL sets the group bits), then the
// data synced so a power cut after the rename cannot leave an empty file. False where owner,
// group or an attribute cannot be given.
bool PosixDocumentFile::FillTemporary(int temporary, ContentSource& content) const {
  WriteContent(temporary, content);
  if (fchown(temporary, read_.st_uid, read_.st_gid) != 0) {
    if (RefusedByRights(errno)) return false;
    RaiseLastError(RaiseSite());
  }
  if (!CopyAttributes(temporary)) return false;
  if (fchmod(temporary, read_.st_mode & kModeBits) != 0) RaiseLastError(RaiseSite());
  SyncData(temporary);
  return true;
}

// Makes the new file's attributes the document's: what the folder gave it (an inherited
// default ACL) and the document lacks goes, the document's own are copied.
bool PosixDocumentFile::CopyAttributes(int temporary) const {
  std::string names, given;
  if (!ListAttributes(file_.Get(), names) || !ListAttributes(temporary, given)) return false;
  for (size_t at = 0; at < given.size(); at = given.find('\0', at) + 1) {
    const std::string attribute = given.c_str() + at;
    if (names.find(attribute + '\0') == 0 ||
        names.find('\0' + attribute + '\0') != std::string::npos) {
      continue;
    }
    if (fremovexattr(temporary, attribute.c_str()) != 0) return false;
  }
  std::string value;
  for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* attribute = names.c_str() + at;
    ssize_t length = fgetxattr(file_.Get(), attribute, nullptr, 0);
    if (length < 0) return false;
    value.resize(static_cast<size_t>(length));
    length = fgetxattr(file_.Get(), attribute, value.data(), value.size());
    if (length < 0) return false;
    if (fsetxattr(temporary, attribute, value.data(), static_cast<size_t>(length), 0) != 0) {
      return false;
    }
  }
  return true;
}

// Gives the anonymous file a random name in the folder. Without the right to link a
// descriptor directly, it goes through /proc; false where neither works (no /proc mounted),
// and a named temporary file is written instead.
bool PosixDocumentFile::LinkAnonymous(int temporary, std::string& name) const {
  const std::string proc = "/proc/self/fd/" + std::to_string(temporary);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName();
    if (linkat(temporary, "", folder_, candidate.c_str(), AT_EMPTY_PATH) == 0 ||
        (errno != EEXIST &&
         linkat(AT_FDCWD, proc.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
      name = std::move(candidate);
      return true;
    }
    if (errno == ENOENT || errno == ENOTDIR || RefusedByRights(errno)) return false;
    if (errno != EEXIST) RaiseLastError(RaiseSite());
  }
  RaiseLastError(RaiseSite());
}

// Writing through the open descriptor keeps every name, the owner, ACLs and attributes, but a
// crash in the middle can leave the file partly written. Space is reserved first, so a full
// disk ends the document before its first byte changes.
void PosixDocumentFile::ReplaceInPlace(ContentSource& content) {
  const int handle = file_.Get();
  const off_t size = static_cast<off_t>(content.Size());
  if (size != 0 && fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    RaiseLastError(RaiseSite());
  }
  WriteContentAt(handle, content);
  if (ftruncate(handle, size) != 0) RaiseLastError(RaiseSite());
  SyncData(handle);
}

}  // namespace ostrabel::posix
