#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/error_codes.h"
#include "common/errors.h"
#include "common/text.h"
#include "platform/system_errors.h"

namespace ostrabel {
namespace {

// The mode a document gets when it did not exist before (it always does; kept for safety).
constexpr mode_t kNewDocumentMode = 0644;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
// Permission bits with set-user-ID, set-group-ID and sticky: what a replaced document keeps.
constexpr mode_t kModeBits = 07777;
constexpr mode_t kTemporaryMode = 0600;
constexpr int kLinkAttempts = 100;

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
  explicit HandleGuard(int handle) : handle_(handle) {}
  ~HandleGuard() {
    if (handle_ >= 0) close(handle_);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  bool Held() const { return handle_ >= 0; }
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
struct FreeDeleter {
  void operator()(char* p) const { free(p); }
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

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file in `folder` that nobody can see until it is linked in. Falls back to a
// uniquely named hidden file where the file system has no anonymous files.
struct TemporaryFile {
  int handle = -1;
  std::string name;  // empty while anonymous
};

TemporaryFile CreateTemporary(const std::string& folder) {
  TemporaryFile file;
  file.handle = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kTemporaryMode);
  if (file.handle >= 0) return file;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) RaiseLastError(RaiseSite());
  std::string pattern = folder + "/.ostrabel-XXXXXX";
  file.handle = mkostemp(pattern.data(), O_CLOEXEC);
  if (file.handle < 0) RaiseLastError(RaiseSite());
  file.name = pattern;
  return file;
}

// Gives an anonymous temporary file a name beside the target, so it can be renamed over it.
void LinkTemporary(TemporaryFile& file, const std::string& folder) {
  if (!file.name.empty()) return;
  const std::string procPath = "/proc/self/fd/" + std::to_string(file.handle);
  for (int attempt = 0; attempt < kLinkAttempts; ++attempt) {
    std::string candidate =
        folder + "/.ostrabel-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.name = candidate;
      return;
    }
    if (errno != EEXIST) RaiseLastError(RaiseSite());
  }
  RaiseCode(EEXIST, RaiseSite());
}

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
    size_t total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < n) {
      const ssize_t got =
          pread(handle_, bytes + total, n - total, static_cast<off_t>(offset + total));
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) break;  // a FIFO without data has nothing more to give
        RaiseLastError(RaiseSite());
      }
      if (got == 0) break;
      total += static_cast<size_t>(got);
    }
    return total;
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

std::string ReadDocumentFile(const std::string& name) {
  const int handle = OpenForReading(name);
  // A socket is no regular file either.
  if (handle < 0 && errno == ENXIO) RaiseCode(kAccessDenied, RaiseSite());
  if (handle < 0) RaiseLastError(RaiseSite());
  HandleGuard guard(handle);
  struct stat info;
  if (fstat(handle, &info) != 0) RaiseLastError(RaiseSite());
  // A folder cannot be read as a document; nor can a FIFO or device, which could block forever.
  if (!S_ISREG(info.st_mode)) RaiseCode(kAccessDenied, RaiseSite());
  if (!TryLock(handle, LOCK_SH)) RaiseLastError(RaiseSite());
  std::string content;
  // One byte beyond the size the file had: reading into it tells a file that grew meanwhile from
  // one that ended, without enlarging (and copying) the buffer for every document.
  content.resize(static_cast<size_t>(info.st_size) + 1);
  size_t total = 0;
  for (;;) {
    if (total == content.size()) content.resize(total + 65536);  // the file may have grown
    const ssize_t got = read(handle, content.data() + total, content.size() - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseLastError(RaiseSite());
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  content.resize(total);
  if (close(guard.Release()) != 0 && errno != EINTR) RaiseLastError(RaiseSite());
  return content;
}

// Finds the file a document's name stands for (a symbolic link's target), checks that it may be
// replaced and opens it holding an exclusive lock, so two runs never interleave. Returns the
// descriptor, or -1 when no file of that name exists.
int OpenForReplace(const std::string& name, std::string& target, struct stat& info) {
  if (!NameIsUsable(name)) RaiseCode(kFileNotFound, RaiseSite());
  // A symbolic link stays a link: its target gets the new content.
  target = name;
  struct stat linkInfo;
  if (lstat(name.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
    const std::unique_ptr<char, FreeDeleter> resolved(realpath(name.c_str(), nullptr));
    if (resolved == nullptr) RaiseLastError(RaiseSite());
    target = resolved.get();
  }
  const int existing = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (existing < 0 && errno != ENOENT) RaiseLastError(RaiseSite());
  if (existing < 0) return -1;
  HandleGuard guard(existing);
  if (fstat(existing, &info) != 0) RaiseLastError(RaiseSite());
  if (!S_ISREG(info.st_mode)) RaiseCode(kAccessDenied, RaiseSite());
  // Read-only documents are refused: no write bit at all, or none that applies to us.
  if ((info.st_mode & kAnyWriteBit) == 0 || access(target.c_str(), W_OK) != 0) {
    RaiseCode(kAccessDenied, RaiseSite());
  }
  if (!TryLock(existing, LOCK_EX)) RaiseLastError(RaiseSite());
  return guard.Release();
}

void ReplaceDocumentFile(const std::string& name, std::string_view content) {
  std::string target;
  struct stat info;
  HandleGuard existingGuard(OpenForReplace(name, target, info));
  const bool existed = existingGuard.Held();
  const mode_t mode = existed ? info.st_mode & kModeBits : kNewDocumentMode;
  const uid_t owner = existed ? info.st_uid : static_cast<uid_t>(-1);
  const gid_t group = existed ? info.st_gid : static_cast<gid_t>(-1);

  const std::string folder = FolderOf(target);
  TemporaryFile temporary = CreateTemporary(folder);
  HandleGuard temporaryGuard(temporary.handle);
  try {
    WriteAll(temporary.handle, content);
    // Owner and group can only be kept where we may set them; the mode always can.
    if (owner != static_cast<uid_t>(-1) && fchown(temporary.handle, owner, group) != 0) {
      (void)fchown(temporary.handle, static_cast<uid_t>(-1), group);
    }
    if (fchmod(temporary.handle, mode) != 0) RaiseLastError(RaiseSite());
    // A failed close (deferred write-back) must show before the file gets a name. A duplicate
    // keeps it open for linking, so only the link and the rename stand between a named
    // temporary file and the replaced document: a process killed there leaves that complete
    // file behind, never a partial document.
    const int kept = fcntl(temporary.handle, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) RaiseLastError(RaiseSite());
    HandleGuard keptGuard(kept);
    if (close(temporaryGuard.Release()) != 0 && errno != EINTR) RaiseLastError(RaiseSite());
    temporary.handle = kept;
    LinkTemporary(temporary, folder);
    if (rename(temporary.name.c_str(), target.c_str()) != 0) RaiseLastError(RaiseSite());
  } catch (...) {
    if (!temporary.name.empty()) unlink(temporary.name.c_str());
    throw;
  }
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

class PosixDocumentFile final : public DocumentFile {
 public:
  PosixDocumentFile(std::string name, std::string content)
      : name_(std::move(name)), content_(std::move(content)) {}
  std::string TakeContent() override { return std::move(content_); }
  void Replace(std::string_view content) override {
    PauseBeforeSaving();
    ReplaceDocumentFile(name_, content);
  }
  void KeepUnchanged() override {
    PauseBeforeSaving();
    std::string target;
    struct stat info;
    const HandleGuard existing(OpenForReplace(name_, target, info));
  }

 private:
  std::string name_;
  std::string content_;
};

class PosixFileSystem final : public FileSystem {
 public:
  bool FileExists(const std::string& name) override {
    if (name.empty() || !NameIsUsable(name)) return false;
    struct stat info;
    return stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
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
    return std::make_unique<PosixDocumentFile>(name, ReadDocumentFile(name));
  }

  MaskParts SplitMask(const std::string& mask) const override {
    const size_t slash = mask.rfind('/');
    if (slash == std::string::npos) return {"", mask};
    return {slash == 0 ? "/" : mask.substr(0, slash), mask.substr(slash + 1)};
  }

  bool EnterFolder(const std::string& folder) override {
    return NameIsUsable(folder) && chdir(folder.c_str()) == 0;
  }

  std::vector<FolderEntry> ListFolder() override {
    // Sorted by the upper-cased name, then the name itself, as NTFS delivers a folder.
    std::vector<std::pair<std::string, std::string>> names;
    const std::unique_ptr<DIR, DirCloser> directory(opendir("."));
    if (directory == nullptr) return {};
    while (const dirent* entry = readdir(directory.get())) {
      names.emplace_back(UpperCase(entry->d_name), entry->d_name);
    }
    std::sort(names.begin(), names.end());
    std::vector<FolderEntry> entries;
    entries.reserve(names.size());
    for (auto& name : names) entries.push_back(FolderEntry{std::move(name.second), {}});
    return entries;
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace ostrabel
