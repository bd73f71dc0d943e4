#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "common/errors.h"
#include "common/text.h"
#include "platform/system_errors.h"

namespace ostrabel {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
// Permission bits with set-user-ID, set-group-ID and sticky: what a replaced document keeps.
constexpr mode_t kModeBits = 07777;
constexpr mode_t kTemporaryMode = 0600;
constexpr int kNameAttempts = 100;
// As many symbolic links in a row as the kernel follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// A name with a NUL byte would be cut short by the system and name another file.
bool NameIsUsable(const std::string& name) {
  return name.find('\0') == std::string::npos;
}

[[noreturn]] void RaiseCode(int code, const void* where) {
  throw EInOutError(code, where);
}

// Owns a descriptor and closes it when the scope ends, unless released.
class HandleGuard {
 public:
  explicit HandleGuard(int handle = -1) : handle_(handle) {}
  ~HandleGuard() {
    if (handle_ >= 0) close(handle_);
  }
  HandleGuard(HandleGuard&& other) noexcept : handle_(other.Release()) {}
  HandleGuard& operator=(HandleGuard&& other) noexcept {
    if (this != &other) {
      if (handle_ >= 0) close(handle_);
      handle_ = other.Release();
    }
    return *this;
  }
  bool Held() const { return handle_ >= 0; }
  int Get() const { return handle_; }
  int Release() {
    const int handle = handle_;
    handle_ = -1;
    return handle;
  }

 private:
  int handle_;
};

struct DirCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// Opens without blocking on a FIFO or device that has no writer.
int OpenForReading(const std::string& name) {
  if (!NameIsUsable(name)) {
    errno = ENOENT;
    return -1;
  }
  int handle;
  do {
    handle = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

bool TryLock(int handle, int operation) {
  int rc;
  do {
    rc = flock(handle, operation | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void WriteAll(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(handle, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseLastError(RaiseSite());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void WriteAllAt(int handle, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = pwrite(handle, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseLastError(RaiseSite());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
    offset += written;
  }
}

// Up to n bytes from offset on, fewer where the file ends first (or, for a FIFO, where it has no
// data now).
size_t ReadUpTo(int handle, uint64_t offset, char* buffer, size_t n) {
  size_t total = 0;
  while (total < n) {
    const ssize_t got =
        pread(handle, buffer + total, n - total, static_cast<off_t>(offset + total));
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      RaiseLastError(RaiseSite());
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

// Every piece of the content, from its first, written at the file's position.
void WriteContent(int handle, ContentSource& content) {
  content.Rewind();
  for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
    WriteAll(handle, piece);
  }
}

// Every piece of the content, from its first, written from offset 0 on.
void WriteContentAt(int handle, ContentSource& content) {
  content.Rewind();
  off_t offset = 0;
  for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
    WriteAllAt(handle, piece, offset);
    offset += static_cast<off_t>(piece.size());
  }
}

void SyncData(int handle) {
  int rc;
  do {
    rc = fdatasync(handle);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) RaiseLastError(RaiseSite());
}

// A path split into its folder part (empty: none) and its last part.
struct PathParts {
  std::string folder;
  std::string name;
};

PathParts SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A folder's descriptor: relative to `base` (a descriptor or AT_FDCWD), "" meaning base itself.
HandleGuard OpenFolder(int base, const std::string& folder) {
  const char* path = folder.empty() ? "." : folder.c_str();
  int handle;
  do {
    handle = openat(base, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) RaiseLastError(RaiseSite());
  return HandleGuard(handle);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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

// Errors that say the atomic replacement is not open to us here (a folder we may not write, a
// sticky folder, an owner we may not give away, an attribute we may not set), as opposed to
// errors of the disk itself, which end the document.
bool RefusedByRights(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOTSUP ||
         error == EOPNOTSUPP;
}

// Test hook: with OSTRABEL_TEST_PAUSE_BEFORE_SAVE naming a FIFO, every save first waits until a
// test has opened that FIFO for writing and closed it again, so the test can act between the read
// and the save of a document. Unset, it costs one getenv per document.
void PauseBeforeSaving() {
  const char* fifo = getenv("OSTRABEL_TEST_PAUSE_BEFORE_SAVE");
  if (fifo == nullptr || *fifo == '\0') return;
  const int handle = open(fifo, O_RDONLY | O_CLOEXEC);
  if (handle < 0) return;
  char byte;
  for (;;) {
    const ssize_t got = read(handle, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  close(handle);
}

// A document held from its read to its save: the folder it lies in and its name there (for a
// symbolic link, those of the file it points to), the open file, locked shared, and what the
// file was when read. Every step of the save goes through these descriptors, never through a
// path looked up again, so nobody can swap a name or a folder for a link in between.
// A spill file: an anonymous file (O_TMPFILE), readable and writable by its owner alone.
class PosixSpillFile final : public SpillFile {
 public:
  explicit PosixSpillFile(HandleGuard handle) : handle_(std::move(handle)) {}

  void Append(std::string_view bytes) override { WriteAll(handle_.Get(), bytes); }

  void ReadAt(uint64_t offset, char* buffer, size_t n) override {
    if (ReadUpTo(handle_.Get(), offset, buffer, n) != n) RaiseCode(kReadPastEnd, RaiseSite());
  }

 private:
  HandleGuard handle_;
};

// Beside the document where its folder allows, so the spill lies on the disk the save writes
// to; else in the folder for temporary files. Only anonymous files will do: a named one could
// be left behind by an interrupted run, with the page's text in it.
std::unique_ptr<SpillFile> OpenSpillIn(int folder) {
  int handle = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kTemporaryMode);
  if (handle < 0) {
    const char* temporary = getenv("TMPDIR");
    if (temporary == nullptr || *temporary != '/') temporary = "/tmp";
    handle = open(temporary, O_TMPFILE | O_RDWR | O_CLOEXEC, kTemporaryMode);
  }
  if (handle < 0) return nullptr;
  return std::make_unique<PosixSpillFile>(HandleGuard(handle));
}

class PosixDocumentFile final : public DocumentFile {
 public:
  // `currentFolder`: the current folder's descriptor, held by the file system, for a name without
  // a folder of its own; -1 to open the folder here.
  PosixDocumentFile(const std::string& name, int currentFolder) {
    if (!NameIsUsable(name)) RaiseCode(kFileNotFound, RaiseSite());
    const PathParts parts = SplitPath(name);
    if (parts.folder.empty() && currentFolder >= 0) {
      folder_ = currentFolder;
    } else {
      ownedFolder_ = OpenFolder(AT_FDCWD, parts.folder);
      folder_ = ownedFolder_.Get();
    }
    name_ = parts.name;
    Open();
    Read();
  }

  std::string TakeContent() override { return std::move(content_); }

  std::unique_ptr<SpillFile> OpenSpill() override { return OpenSpillIn(folder_); }

  void Replace(ContentSource& content) override {
    PrepareToSave();
    if (CanReplaceAtomically() && ReplaceAtomically(content)) return;
    ReplaceInPlace(content);
  }

  void KeepUnchanged() override { PrepareToSave(); }

 private:
  // Finds the file, following symbolic links only where their owner is to be trusted, and opens
  // it: for writing too where that is allowed, so a save needs no second open.
  void Open() {
    std::vector<uid_t> linkOwners;
    struct stat info;
    for (int links = 0;; ++links) {
      if (fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        RaiseLastError(RaiseSite());
      }
      if (!S_ISLNK(info.st_mode)) break;
      if (links == kMaxLinks) RaiseCode(kPathNotFound, RaiseSite());
      if (links == 0) {
        linkFolder_ = HandleGuard(fcntl(folder_, F_DUPFD_CLOEXEC, 0));
        if (!linkFolder_.Held()) RaiseLastError(RaiseSite());
        linkName_ = name_;
        link_ = info;
      }
      linkOwners.push_back(info.st_uid);
      std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
      const ssize_t length = readlinkat(folder_, name_.c_str(), target.data(), target.size());
      if (length < 0) RaiseLastError(RaiseSite());
      // A link that grew since its size was taken is no longer the link we looked at.
      if (static_cast<size_t>(length) == target.size()) RaiseCode(kSharingViolation, RaiseSite());
      target.resize(static_cast<size_t>(length));
      const PathParts parts = SplitPath(target);
      ownedFolder_ = OpenFolder(folder_, parts.folder);
      folder_ = ownedFolder_.Get();
      name_ = parts.name.empty() ? "." : parts.name;
    }
    // A folder, FIFO, device or socket is no document; none of them is even opened.
    if (!S_ISREG(info.st_mode)) RaiseCode(kAccessDenied, RaiseSite());
    // A link is followed only when its owner is us or the owner of the file it points to, as the
    // kernel does in sticky folders: so nobody can point the run at a file they cannot write.
    for (const uid_t owner : linkOwners) {
      if (owner != geteuid() && owner != info.st_uid) RaiseCode(kAccessDenied, RaiseSite());
    }
    const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int handle = -1;
    // Without any write bit a document is refused for saving, also for root.
    if ((info.st_mode & kAnyWriteBit) != 0) {
      do {
        handle = openat(folder_, name_.c_str(), O_RDWR | flags);
      } while (handle < 0 && errno == EINTR);
      if (handle < 0 && errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY) {
        RaiseLastError(RaiseSite());
      }
      writable_ = handle >= 0;
    }
    if (handle < 0) {
      do {
        handle = openat(folder_, name_.c_str(), O_RDONLY | flags);
      } while (handle < 0 && errno == EINTR);
      if (handle < 0) RaiseLastError(RaiseSite());
    }
    file_ = HandleGuard(handle);
    if (!TryLock(handle, LOCK_SH)) RaiseLastError(RaiseSite());
    // The state under the lock, which the save compares with: a change from here on, during the
    // read too, keeps the document from being saved.
    if (fstat(handle, &read_) != 0) RaiseLastError(RaiseSite());
    // Swapped between the look and the open: what was checked is not what was opened.
    if (!S_ISREG(read_.st_mode)) RaiseCode(kAccessDenied, RaiseSite());
    if (!SameFile(read_, info)) RaiseCode(kSharingViolation, RaiseSite());
  }

  void Read() {
    // One byte beyond the size the file had: reading into it tells a file that grew meanwhile
    // from one that ended, without enlarging (and copying) the buffer for every document.
    content_.resize(static_cast<size_t>(read_.st_size) + 1);
    size_t total = 0;
    for (;;) {
      if (total == content_.size()) content_.resize(total + 65536);  // the file may have grown
      const ssize_t got = read(file_.Get(), content_.data() + total, content_.size() - total);
      if (got < 0) {
        if (errno == EINTR) continue;
        RaiseLastError(RaiseSite());
      }
      if (got == 0) break;
      total += static_cast<size_t>(got);
    }
    content_.resize(total);
    // Another size than the file had: it changed while it was read, and what was read is what
    // the save must find.
    if (total != static_cast<size_t>(read_.st_size) && fstat(file_.Get(), &read_) != 0) {
      RaiseLastError(RaiseSite());
    }
  }

  // What every save checks before it writes anything, also when nothing is to be written: the
  // right to write, the exclusive lock, and that the name still holds the file as it was read.
  void PrepareToSave() {
    PauseBeforeSaving();
    if (!writable_) RaiseCode(kAccessDenied, RaiseSite());
    if (!TryLock(file_.Get(), LOCK_EX)) RaiseLastError(RaiseSite());
    CheckUnchangedSinceRead();
  }

  // Another process that wrote to the file, or put something else under its name (or under the
  // link's), since it was read: its work is kept and the run ends with code 32.
  void CheckUnchangedSinceRead() const {
    struct stat now;
    if (fstat(file_.Get(), &now) != 0) RaiseLastError(RaiseSite());
    struct stat named;
    const bool same =
        now.st_size == read_.st_size && now.st_ctim.tv_sec == read_.st_ctim.tv_sec &&
        now.st_ctim.tv_nsec == read_.st_ctim.tv_nsec &&
        fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, now) &&
        (!linkFolder_.Held() ||
         (fstatat(linkFolder_.Get(), linkName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          SameFile(named, link_)));
    if (!same) RaiseCode(kSharingViolation, RaiseSite());
  }

  // The atomic replacement keeps everything only for a file with one name, in a folder we may
  // write in, whose owner and group we can give the new file (that is tried when it is made).
  bool CanReplaceAtomically() const {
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
  bool ReplaceAtomically(ContentSource& content) {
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
  HandleGuard CreateTemporary(bool anonymous, std::string& name) const {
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
  bool FillTemporary(int temporary, ContentSource& content) const {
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

  // The attribute names of a file, each ended by a NUL; false where they cannot be listed.
  static bool ListAttributes(int handle, std::string& names) {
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

  // Makes the new file's attributes the document's: what the folder gave it (an inherited
  // default ACL) and the document lacks goes, the document's own are copied.
  bool CopyAttributes(int temporary) const {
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
  bool LinkAnonymous(int temporary, std::string& name) const {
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
  void ReplaceInPlace(ContentSource& content) {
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

  // The folder the name is taken in: owned, or the file system's, which outlives the document.
  int folder_ = -1;
  HandleGuard ownedFolder_;
  std::string name_;
  HandleGuard linkFolder_;  // the folder of the document's own name, where that is a link
  std::string linkName_;
  struct stat link_ {};
  HandleGuard file_;
  bool writable_ = false;
  struct stat read_ {};
  std::string content_;
};

class PosixPictureFile final : public PictureFile {
 public:
  // handle -1: a file with no bytes to give (a socket, a device without a driver).
  PosixPictureFile(int handle, int64_t size) : handle_(handle), size_(size) {}
  ~PosixPictureFile() override {
    if (handle_ >= 0) close(handle_);
  }
  PosixPictureFile(const PosixPictureFile&) = delete;
  PosixPictureFile& operator=(const PosixPictureFile&) = delete;

  int64_t Size() const override { return size_; }

  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    if (handle_ < 0) return 0;
    return ReadUpTo(handle_, static_cast<uint64_t>(offset), static_cast<char*>(buffer), n);
  }

  void Close() override {
    const int handle = handle_;
    handle_ = -1;
    if (handle >= 0 && close(handle) != 0 && errno != EINTR) RaiseLastError(RaiseSite());
  }

 private:
  int handle_;
  int64_t size_;
};

class PosixFileSystem final : public FileSystem {
 public:
  bool FileExists(const std::string& name) override { return Identify(name).has_value(); }

  std::optional<FileIdentity> Identify(const std::string& name) override {
    if (name.empty() || !NameIsUsable(name)) return std::nullopt;
    struct stat info;
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    constexpr int64_t kNsPerSecond = 1000000000;
    return FileIdentity{
        static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
        static_cast<int64_t>(info.st_size),
        static_cast<int64_t>(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec,
        static_cast<int64_t>(info.st_ctim.tv_sec) * kNsPerSecond + info.st_ctim.tv_nsec};
  }

  std::unique_ptr<PictureFile> OpenPicture(const std::string& name, PictureAccess access) override {
    const bool forLoad = access == PictureAccess::kForLoad;
    const int handle = OpenForReading(name);
    // A socket (or a device without a driver) cannot be opened at all: like a FIFO without a
    // writer it has no bytes to give, so it reads as an empty file.
    if (handle < 0 && errno == ENXIO) return std::make_unique<PosixPictureFile>(-1, 0);
    if (handle < 0) {
      if (forLoad) throw EFOpenError(name, RaiseSite());
      RaiseLastError(RaiseSite());
    }
    HandleGuard guard(handle);
    struct stat info;
    if (fstat(handle, &info) != 0) {
      if (forLoad) throw EFOpenError(name, RaiseSite());
      RaiseLastError(RaiseSite());
    }
    // A shared lock stands in for the share mode of a load: a process holding the file
    // exclusively (for writing) keeps us out.
    if (forLoad && !TryLock(handle, LOCK_SH)) throw EFOpenError(name, RaiseSite());
    return std::make_unique<PosixPictureFile>(guard.Release(), static_cast<int64_t>(info.st_size));
  }

  std::unique_ptr<DocumentFile> OpenDocument(const std::string& name) override {
    // The current folder is opened once for all its documents.
    if (!current_.Held()) current_ = OpenFolder(AT_FDCWD, "");
    return std::make_unique<PosixDocumentFile>(name, current_.Get());
  }

  MaskParts SplitMask(const std::string& mask) const override {
    const size_t slash = mask.rfind('/');
    if (slash == std::string::npos) return {"", mask};
    return {slash == 0 ? "/" : mask.substr(0, slash), mask.substr(slash + 1)};
  }

  bool EnterFolder(const std::string& folder) override {
    current_ = HandleGuard();
    return NameIsUsable(folder) && chdir(folder.c_str()) == 0;
  }

  bool EnterSubfolder(const std::string& name) override {
    current_ = HandleGuard();
    if (!NameIsUsable(name)) return false;
    const int parent = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return false;
    HandleGuard parentGuard(parent);
    // O_NOFOLLOW: a folder swapped for a link after the listing is not entered either.
    const int folder = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    const HandleGuard folderGuard(folder);
    if (fchdir(folder) != 0) return false;
    parents_.push_back(parentGuard.Release());
    return true;
  }

  void LeaveSubfolder() override {
    // Back through the descriptor kept on the way in, not "..": the way back stays right even
    // when the folder is moved meanwhile.
    current_ = HandleGuard();
    const HandleGuard parent(parents_.back());
    parents_.pop_back();
    if (fchdir(parent.Get()) != 0) RaiseLastError(RaiseSite());
  }

  std::vector<FolderEntry> ListFolder() override {
    // Sorted by the upper-cased name, then the name itself, as NTFS delivers a folder.
    struct Listed {
      std::string key;
      FolderEntry entry;
      bool operator<(const Listed& other) const {
        return key != other.key ? key < other.key : entry.Name < other.entry.Name;
      }
    };
    std::vector<Listed> listed;
    const std::unique_ptr<DIR, DirCloser> directory(opendir("."));
    if (directory == nullptr) return {};
    while (const dirent* entry = readdir(directory.get())) {
      bool isFolder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info;
        isFolder =
            fstatat(dirfd(directory.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode);
      }
      listed.push_back(Listed{UpperCase(entry->d_name), FolderEntry{entry->d_name, {}, isFolder}});
    }
    std::sort(listed.begin(), listed.end());
    std::vector<FolderEntry> entries;
    entries.reserve(listed.size());
    for (Listed& item : listed) entries.push_back(std::move(item.entry));
    return entries;
  }

  ~PosixFileSystem() override {
    for (const int parent : parents_) close(parent);
  }

 private:
  std::vector<int> parents_;
  // The current folder, opened at its first document and given up when another becomes current.
  HandleGuard current_;
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace ostrabel
