#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/document_file.h"
#include "platform/system_errors.h"

// Folders, their listing and pictures; the document file and its save are in document_file.h.
namespace ostrabel {
namespace {

using posix::HandleGuard;
using posix::NameIsUsable;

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
    return posix::ReadUpTo(handle_, static_cast<uint64_t>(offset), static_cast<char*>(buffer), n);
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
    if (forLoad && !posix::TryLock(handle, LOCK_SH)) throw EFOpenError(name, RaiseSite());
    return std::make_unique<PosixPictureFile>(guard.Release(), static_cast<int64_t>(info.st_size));
  }

  std::unique_ptr<DocumentFile> OpenDocument(const std::string& name) override {
    // The current folder is opened once for all its documents.
    if (!current_.Held()) current_ = posix::OpenFolder(AT_FDCWD, "");
    return std::make_unique<posix::PosixDocumentFile>(name, current_.Get());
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
