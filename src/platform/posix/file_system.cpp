#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_codes.h"
#include "common/errors.h"
#include "common/text.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/document_file.h"
#include "platform/posix/lookup.h"
#include "platform/posix/temporary_files.h"
#include "platform/system_errors.h"

// Folders, their listing and pictures; the document file and its save are in document_file.h.
namespace ostrabel {
namespace {

using posix::HandleGuard;
using posix::NameIsUsable;

struct DirCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

class PosixPictureFile final : public PictureFile {
 public:
  PosixPictureFile(HandleGuard handle, int64_t size) : handle_(std::move(handle)), size_(size) {}

  int64_t Size() const override { return size_; }

  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    return posix::ReadUpTo(handle_.Get(), static_cast<uint64_t>(offset), static_cast<char*>(buffer),
                           n);
  }

  void Close() override { posix::CloseChecked(handle_); }

 private:
  HandleGuard handle_;
  int64_t size_;
};

FileIdentity IdentityOf(const struct stat& info) {
  constexpr int64_t kNsPerSecond = 1000000000;
  return FileIdentity{
      static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
      static_cast<int64_t>(info.st_size),
      static_cast<int64_t>(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec,
      static_cast<int64_t>(info.st_ctim.tv_sec) * kNsPerSecond + info.st_ctim.tv_nsec};
}

// A folder entered from the starting one: its name there and what it is.
struct Entered {
  std::string name;
  dev_t device;
  ino_t inode;
};

bool Is(const struct stat& info, dev_t device, ino_t inode) {
  return info.st_dev == device && info.st_ino == inode;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::optional<FileIdentity> Identify(const std::string& name) override {
    if (name.empty() || !NameIsUsable(name)) return std::nullopt;
    // The usual name (a file, or a file in a folder without links on the way) in one fstatat
    // once its folder is held for the document; a link anywhere takes the full lookup.
    const size_t slash = name.rfind('/');
    const char* last = name.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (*last == '\0' || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
      return LookedUp(name);
    }
    int folder = AT_FDCWD;
    if (slash != std::string::npos) {
      folder = pictureFolders_.Find(slash == 0 ? std::string_view("/")
                                               : std::string_view(name).substr(0, slash));
      if (folder == posix::PictureFolders::kNoFolder) return std::nullopt;
      if (folder < 0) return LookedUp(name);
    }
    struct stat info;
    if (fstatat(folder, last, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISLNK(info.st_mode)) return LookedUp(name);
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return IdentityOf(info);
  }

  std::unique_ptr<PictureFile> OpenPicture(const std::string& name, const FileIdentity& identity,
                                           PictureAccess access) override {
    const bool forLoad = access == PictureAccess::kForLoad;
    posix::Found found;
    // The name no longer leads to the file Identify found, or to any the rules let us open.
    if (!posix::FindRegularFile(name, found) ||
        static_cast<uint64_t>(found.info.st_dev) != identity.Device ||
        static_cast<uint64_t>(found.info.st_ino) != identity.Inode) {
      return nullptr;
    }
    HandleGuard handle(posix::OpenFound(name, found));
    if (!handle.Held()) {
      if (errno == ESTALE) return nullptr;
      if (forLoad) throw EFOpenError(name, RaiseSite());
      RaiseLastError(RaiseSite());
    }
    // A shared lock stands in for the share mode of a load: a process holding the file
    // exclusively (for writing) keeps us out.
    if (forLoad && !posix::TryLock(handle.Get(), LOCK_SH)) throw EFOpenError(name, RaiseSite());
    return std::make_unique<PosixPictureFile>(std::move(handle),
                                              static_cast<int64_t>(found.info.st_size));
  }

  std::unique_ptr<DocumentFile> OpenDocument(const std::string& name) override {
    // The current folder is opened once for all its documents.
    if (!current_.Held()) current_ = posix::OpenFolder(AT_FDCWD, "");
    return std::make_unique<posix::PosixDocumentFile>(name, current_.Get(), lookOnly_);
  }

  void LookOnly() override { lookOnly_ = true; }

  MaskParts SplitMask(const std::string& mask) const override {
    const size_t slash = mask.rfind('/');
    if (slash == std::string::npos) return {"", mask};
    return {slash == 0 ? "/" : mask.substr(0, slash), mask.substr(slash + 1)};
  }

  bool EnterFolder(const std::string& folder) override {
    ForgetFolders();
    // Held as a path only: a starting folder the runner may not read can still be returned to.
    if (!origin_.Held()) {
      origin_ = HandleGuard(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!origin_.Held()) RaiseLastError(RaiseSite());
    }
    return NameIsUsable(folder) && chdir(folder.c_str()) == 0;
  }

  void ReturnToStart() override {
    ForgetFolders();
    // Never left: no folder was entered by a mask.
    if (!origin_.Held()) return;
    if (fchdir(origin_.Get()) != 0) RaiseLastError(RaiseSite());
  }

  // Two descriptors whatever the depth: the starting folder and the current one. Each folder
  // entered is remembered by its name and identity only, so memory is the path's.
  void EnterSubfolder(const std::string& name) override {
    pictureFolders_.Clear();
    if (!NameIsUsable(name)) posix::RaiseCode(kFileNotFound, RaiseSite());
    if (!start_.Held()) {
      start_ = posix::OpenFolder(AT_FDCWD, "");
      if (fstat(start_.Get(), &startInfo_) != 0) RaiseLastError(RaiseSite());
    }
    if (!current_.Held()) current_ = posix::OpenFolder(AT_FDCWD, "");
    // O_NOFOLLOW: a folder swapped for a link after the listing is not entered.
    HandleGuard folder(posix::OpenQuietly(current_.Get(), name.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, true));
    if (!folder.Held()) RaiseLastError(RaiseSite());
    struct stat info;
    if (fstat(folder.Get(), &info) != 0 || fchdir(folder.Get()) != 0) RaiseLastError(RaiseSite());
    entered_.push_back(Entered{name, info.st_dev, info.st_ino});
    current_ = std::move(folder);
  }

  // Up through "..", which must be the folder the walk came from; where it is not (a folder on
  // the way was moved), down again from the starting folder by the names entered, each checked.
  void LeaveSubfolder() override {
    pictureFolders_.Clear();
    entered_.pop_back();
    const bool atStart = entered_.empty();
    const dev_t device = atStart ? startInfo_.st_dev : entered_.back().device;
    const ino_t inode = atStart ? startInfo_.st_ino : entered_.back().inode;
    HandleGuard parent(posix::OpenQuietly(current_.Held() ? current_.Get() : AT_FDCWD, "..",
                                          O_RDONLY | O_DIRECTORY | O_CLOEXEC, true));
    struct stat info;
    if (!parent.Held() || fstat(parent.Get(), &info) != 0 || !Is(info, device, inode)) {
      parent = HandleGuard(fcntl(start_.Get(), F_DUPFD_CLOEXEC, 0));
      if (!parent.Held()) RaiseLastError(RaiseSite());
      for (const Entered& folder : entered_) {
        HandleGuard next(posix::OpenQuietly(parent.Get(), folder.name.c_str(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, true));
        if (!next.Held() || fstat(next.Get(), &info) != 0 ||
            !Is(info, folder.device, folder.inode)) {
          posix::RaiseCode(kPathNotFound, RaiseSite());
        }
        parent = std::move(next);
      }
    }
    if (fchdir(parent.Get()) != 0) RaiseLastError(RaiseSite());
    current_ = std::move(parent);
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
    // The starting folder's listing that cannot be had is a search that cannot be started;
    // an entered folder's is a failure.
    HandleGuard handle(
        current_.Held()
            ? fcntl(current_.Get(), F_DUPFD_CLOEXEC, 0)
            : posix::OpenQuietly(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, true));
    if (!handle.Held()) {
      if (entered_.empty()) return {};
      RaiseLastError(RaiseSite());
    }
    const std::unique_ptr<DIR, DirCloser> directory(fdopendir(handle.Get()));
    if (directory == nullptr) RaiseLastError(RaiseSite());
    handle.Release();
    rewinddir(directory.get());
    const int folder = dirfd(directory.get());
    std::vector<Listed> listed;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(directory.get());
      if (entry == nullptr) {
        if (errno != 0) RaiseLastError(RaiseSite());
        break;
      }
      // What a dead run left, where the run may change the tree.
      if (!lookOnly_ && posix::RemoveIfDeadRunsTemporary(folder, entry->d_name)) continue;
      bool isFolder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info;
        isFolder = fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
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

 private:
  // Another folder becomes current by a mask: what was held for the one before lets go.
  void ForgetFolders() {
    pictureFolders_.Clear();
    current_ = HandleGuard();
    start_ = HandleGuard();
    entered_.clear();
  }

  static std::optional<FileIdentity> LookedUp(const std::string& name) {
    posix::Found found;
    if (!posix::FindRegularFile(name, found)) return std::nullopt;
    return IdentityOf(found.info);
  }

  bool lookOnly_ = false;
  posix::PictureFolders pictureFolders_;
  // The folder the run started in, held from the first mask's folder entered.
  HandleGuard origin_;
  // The folder the walk started in, what it is, and each folder entered below it.
  HandleGuard start_;
  struct stat startInfo_ {};
  std::vector<Entered> entered_;
  // The current folder, opened at its first document or on the way in, and given up when
  // another becomes current.
  HandleGuard current_;
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace ostrabel
