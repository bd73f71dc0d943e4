#include "platform/posix/document_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "common/error_codes.h"
#include "common/errors.h"
#include "platform/posix/temporary_files.h"
#include "platform/system_errors.h"

namespace ostrabel::posix {
namespace {

constexpr int kNameAttempts = 100;

// The attribute names of a file, each ended by a NUL; false where they cannot be listed.
bool ListAttributes(int handle, std::string& names) {
  ssize_t size = flistxattr(handle, nullptr, 0);
  if (size < 0) {
    names.clear();
    // A file system without attributes (FUSE ones answer either way) has none to keep.
    return errno == ENOTSUP || errno == ENOSYS;
  }
  names.assign(static_cast<size_t>(size), '\0');
  size = flistxattr(handle, names.data(), names.size());
  if (size < 0) return false;  // changed meanwhile: keep the file and write in place
  names.resize(static_cast<size_t>(size));
  return true;
}

}  // namespace

void PosixDocumentFile::Replace(std::string_view asRead, ContentSource& content) {
  PrepareToSave();
  if (CanReplaceAtomically() && ReplaceAtomically(asRead, content)) return;
  ReplaceInPlace(asRead, content);
}

// The atomic replacement keeps everything only for a file with one name, in a folder we may
// write in, whose owner and group we can give the new file (that is tried when it is made).
bool PosixDocumentFile::CanReplaceAtomically() const {
  if (read_.st_nlink != 1) return false;
  if (faccessat(folder_, ".", W_OK, AT_EACCESS) != 0) return false;
  struct stat folder;
  if (fstat(folder_, &folder) != 0) return false;
  // In a sticky folder only the owners of the file or the folder may rename over it.
  const uid_t us = Runner();
  return (folder.st_mode & S_ISVTX) == 0 || us == 0 || us == read_.st_uid || us == folder.st_uid;
}

// A new file beside the document, written, synced and renamed over it: a crash or kill leaves
// the old content or the new, never a mix. False, with nothing left behind and the document as
// it was, where the new file could not keep what the document has (owner, group, extended
// attributes and ACLs, mode) or the folder refuses it; the document is then written in place.
// Every other failure (of a write, a sync, a close) ends the save there: it never falls through
// to writing in place.
bool PosixDocumentFile::ReplaceAtomically(std::string_view asRead, ContentSource& content) {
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
      // Closing a second descriptor of the file makes a network or FUSE file system report a
      // write it deferred (its flush), while the first one still serves for the link.
      HandleGuard flushed(fcntl(temporary.Get(), F_DUPFD_CLOEXEC, 0));
      if (!flushed.Held()) RaiseLastError(RaiseSite());
      CloseChecked(flushed);
      if (anonymous && !LinkAnonymous(temporary.Get(), name)) continue;
      // Just before the new file takes the name: the name still holds the file as read, and
      // the file still holds the bytes as read.
      CheckUnchangedSinceRead();
      CheckSameBytes(file_.Get(), asRead);
      if (renameat(folder_, name.c_str(), folder_, name_.c_str()) != 0) {
        const int error = errno;
        unlinkat(folder_, name.c_str(), 0);
        if (RefusedByRights(error)) return false;
        errno = error;
        RaiseLastError(RaiseSite());
      }
      name.clear();
      CloseChecked(temporary);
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
    const int handle = OpenAt(folder_, candidate.c_str(),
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
// group, mode or an attribute cannot be given. Owner, group and mode are set only where the new
// file does not have them already, so a file system that refuses to set them (FAT through
// FUSE: ENOSYS) is no obstacle where they match.
bool PosixDocumentFile::FillTemporary(int temporary, ContentSource& content) const {
  WriteContent(temporary, content);
  struct stat made;
  if (fstat(temporary, &made) != 0) RaiseLastError(RaiseSite());
  if ((made.st_uid != read_.st_uid || made.st_gid != read_.st_gid) &&
      fchown(temporary, read_.st_uid, read_.st_gid) != 0) {
    if (RefusedByRights(errno) || errno == ENOSYS) return false;
    RaiseLastError(RaiseSite());
  }
  if (!CopyAttributes(temporary)) return false;
  if (fstat(temporary, &made) != 0) RaiseLastError(RaiseSite());
  if ((made.st_mode & kModeBits) != (read_.st_mode & kModeBits) &&
      fchmod(temporary, read_.st_mode & kModeBits) != 0) {
    if (RefusedByRights(errno) || errno == ENOSYS) return false;
    RaiseLastError(RaiseSite());
  }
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

namespace {

constexpr long kOverlayfsMagic = 0x794c7630;

// Whether bytes may be written to another file system's temporary folder in the place of the
// document's own folder: its folder refuses new files, or its disk is full.
bool TryElsewhere(int error) {
  return RefusedByRights(error) || error == ENOSPC || error == EDQUOT;
}

// The old content of a page written in place, in a file of its own (.ostrabel-<pid>-<hex>.bak,
// mode 0600, the runner's), written and synced before the first byte of the page changes, and
// removed once the new content is synced. A kill in between leaves it, whole.
class Backup {
 public:
  // Beside the page where its folder takes it, else in the folder for temporary files; raises
  // where neither does.
  Backup(int pageFolder, std::string_view bytes) {
    if (TryIn(pageFolder, bytes)) return;
    const char* temporary = getenv("TMPDIR");
    if (temporary == nullptr || *temporary != '/') temporary = "/tmp";
    HandleGuard folder(OpenAt(AT_FDCWD, temporary, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Held() && TryIn(folder.Get(), bytes)) {
      ownedFolder_ = std::move(folder);
      folder_ = ownedFolder_.Get();
      return;
    }
    // Neither takes it: the page is not touched.
    errno = ENOSPC;
    RaiseLastError(RaiseSite());
  }
  ~Backup() = default;
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;

  // The new content (or the old one again) is safe in the page: the backup goes.
  void Discard() {
    if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
    name_.clear();
  }

 private:
  // False, with nothing left, where this folder refuses the backup or has no room for it;
  // raises on any other failure.
  bool TryIn(int folder, std::string_view bytes) {
    std::string name;
    HandleGuard file;
    for (int attempt = 0; attempt < 100 && !file.Held(); ++attempt) {
      name = BackupName();
      file =
          HandleGuard(OpenAt(folder, name.c_str(),
                             O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, kTemporaryMode));
      if (!file.Held() && errno != EEXIST) {
        if (TryElsewhere(errno)) return false;
        RaiseLastError(RaiseSite());
      }
    }
    if (!file.Held()) RaiseLastError(RaiseSite());
    try {
      WriteAll(file.Get(), bytes);
      SyncData(file.Get());
      CloseChecked(file);
      // The name too must outlive a power cut.
      if (fsync(folder) != 0 && errno != EINVAL && errno != EROFS) RaiseLastError(RaiseSite());
    } catch (const EInOutError& failure) {
      unlinkat(folder, name.c_str(), 0);
      // Full, or refused: another folder may take it.
      if (failure.Code() == kDiskFull || failure.Code() == kAccessDenied) return false;
      throw;
    }
    folder_ = folder;
    name_ = std::move(name);
    return true;
  }

  HandleGuard ownedFolder_;
  int folder_ = -1;
  std::string name_;
};

}  // namespace

// The document opened for writing through its folder, by the name it was read by. It must be
// the file read; overlayfs gives a page of its lower layer a new inode as it copies it up on
// this open, which is allowed where the name leads to that copy (its bytes are checked before
// anything is written).
HandleGuard PosixDocumentFile::OpenForWriting() const {
  HandleGuard writer(
      OpenAt(folder_, name_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!writer.Held()) RaiseLastError(RaiseSite());
  struct stat now, named;
  if (fstat(writer.Get(), &now) != 0) RaiseLastError(RaiseSite());
  if (!S_ISREG(now.st_mode)) RaiseCode(kSharingViolation, RaiseSite());
  if (SameFile(now, read_)) return writer;
  struct statfs system;
  const bool copiedUp = fstatfs(writer.Get(), &system) == 0 && system.f_type == kOverlayfsMagic &&
                        fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                        SameFile(named, now) && now.st_size == read_.st_size;
  if (!copiedUp) RaiseCode(kSharingViolation, RaiseSite());
  return writer;
}

bool PosixDocumentFile::GiveBack(int writer, std::string_view oldBytes) const {
  try {
    WriteAllAt(writer, oldBytes, 0);
    // The old length gives back what a reservation took beyond it.
    if (ftruncate(writer, static_cast<off_t>(read_.st_size)) != 0) return false;
    // A write that failed before may report its error at this sync, once (sshfs writes behind
    // the call): a second sync tells whether the old bytes are safe now, and they are read back
    // before the backup may go.
    if (fdatasync(writer) != 0) {
      SyncData(writer);
      if (!HoldsExactly(writer, oldBytes)) return false;
    }
  } catch (const EInOutError&) {
    return false;
  }
  const struct timespec times[2] = {read_.st_atim, read_.st_mtim};
  futimens(writer, times);
  return true;
}

// Writing through a descriptor of the file keeps every name, the owner, ACLs and attributes.
// Before the first byte changes, the size limit is checked, space is reserved where the file
// system can, and the old content is written and synced to a backup; a write that fails part-way
// writes the old content back before the failure is reported. So a full disk, a size limit or a
// disk error leaves the page as it was, and a kill leaves the old content, the new one, or the
// new one being written with the complete old content in the backup.
void PosixDocumentFile::ReplaceInPlace(std::string_view asRead, ContentSource& content) {
  HandleGuard writer = OpenForWriting();
  const int handle = writer.Get();
  const uint64_t size = content.Size();
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      (size > limit.rlim_cur || asRead.size() > limit.rlim_cur)) {
    errno = EFBIG;
    RaiseLastError(RaiseSite());
  }
  if (size > asRead.size() &&
      fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    // Nothing written yet: the page is as it was once what the reservation took goes back.
    const int error = errno;
    GiveBack(handle, {});
    errno = error;
    RaiseLastError(RaiseSite());
  }
  std::optional<Backup> backup;
  try {
    backup.emplace(folder_, asRead);
    CheckSameBytes(handle, asRead);
  } catch (...) {
    if (backup) backup->Discard();
    GiveBack(handle, {});
    throw;
  }
  try {
    WriteContentAt(handle, content);
    if (ftruncate(handle, static_cast<off_t>(size)) != 0) RaiseLastError(RaiseSite());
    SyncData(handle);
  } catch (...) {
    // Where the old content cannot be put back either, it stays in the backup.
    if (GiveBack(handle, asRead)) backup->Discard();
    throw;
  }
  backup->Discard();
  CloseChecked(writer);
}

}  // namespace ostrabel::posix
