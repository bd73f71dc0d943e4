#include "platform/file_system.h"

#include <windows.h>

#include <string>
#include <vector>

#include "common/error_codes.h"
#include "common/errors.h"
#include "platform/system_errors.h"
#include "platform/win32/document_file.h"
#include "platform/win32/handles.h"
#include "platform/win32/temporary_files.h"

// Folders, their listing and pictures; the document file and its save are in document_file.h.
namespace ostrabel {
namespace {

using namespace win32;

// Whether a name leads into the system's device space (\\.\PhysicalDrive0, \\?\GLOBALROOT, a
// last part CON, NUL, COM1 or LPT1 with any extension), where even a look opens the device.
bool NamesADevice(const std::string& name) {
  if (name.size() >= 4 && (name[0] == '\\' || name[0] == '/') &&
      (name[1] == '\\' || name[1] == '/') && (name[2] == '.' || name[2] == '?') &&
      (name[3] == '\\' || name[3] == '/')) {
    return true;
  }
  const size_t separator = name.find_last_of("\\/:");
  std::string base = name.substr(separator == std::string::npos ? 0 : separator + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && (base.back() == ' ')) base.pop_back();
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$" || base == "CLOCK$") {
    return true;
  }
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '0' && base[3] <= '9';
}

// The name as it stands names a file that is no folder or device: a wildcard in it names no
// file here, as it would in a search.
bool IsPlainFile(const std::string& name) {
  if (name.empty() || !NameIsUsable(name) || NamesADevice(name)) return false;
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

class Win32PictureFile final : public PictureFile {
 public:
  Win32PictureFile(HANDLE handle, int64_t size) : handle_(handle), size_(size) {}
  ~Win32PictureFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Win32PictureFile(const Win32PictureFile&) = delete;
  Win32PictureFile& operator=(const Win32PictureFile&) = delete;

  int64_t Size() const override { return size_; }

  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    return ReadUpTo(handle_, static_cast<uint64_t>(offset), static_cast<char*>(buffer), n);
  }

  void Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE) CloseOrRaise(handle);
  }

 private:
  HANDLE handle_;
  int64_t size_;
};

class Win32FileSystem final : public FileSystem {
 public:
  std::optional<FileIdentity> Identify(const std::string& name) override {
    // The attribute test first, so a device name (CON, COM1) is never opened.
    if (!IsPlainFile(name)) return std::nullopt;
    // No access asked for: the file's information only, whoever holds it.
    HANDLE handle =
        Open(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    HandleGuard guard(handle);
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
      return std::nullopt;
    }
    const auto wide = [](DWORD high, DWORD low) {
      return (static_cast<uint64_t>(high) << 32) | low;
    };
    // FILETIME counts 100-nanosecond steps.
    constexpr int64_t kNsPerTick = 100;
    return FileIdentity{info.dwVolumeSerialNumber, wide(info.nFileIndexHigh, info.nFileIndexLow),
                        static_cast<int64_t>(wide(info.nFileSizeHigh, info.nFileSizeLow)),
                        static_cast<int64_t>(wide(info.ftLastWriteTime.dwHighDateTime,
                                                  info.ftLastWriteTime.dwLowDateTime)) *
                            kNsPerTick,
                        basic.ChangeTime.QuadPart * kNsPerTick};
  }

  std::unique_ptr<PictureFile> OpenPicture(const std::string& name, const FileIdentity& found,
                                           PictureAccess access) override {
    // The same test as Identify's first, so no device is ever opened.
    if (!IsPlainFile(name)) return nullptr;
    const bool forLoad = access == PictureAccess::kForLoad;
    // For loading, others may read the picture meanwhile, but not hold it for writing.
    HANDLE handle =
        Open(name, GENERIC_READ, forLoad ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE,
             OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) {
      if (forLoad) throw EFOpenError(name, RaiseSite());
      RaiseLastError(RaiseSite());
    }
    HandleGuard guard(handle);
    // The file Identify found, not another that took the name since.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        info.dwVolumeSerialNumber != found.Device ||
        ((static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) != found.Inode) {
      return nullptr;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
      if (forLoad) throw EFOpenError(name, RaiseSite());
      RaiseLastError(RaiseSite());
    }
    const int64_t size = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    return std::make_unique<Win32PictureFile>(guard.Release(), size);
  }

  std::unique_ptr<DocumentFile> OpenDocument(const std::string& name) override {
    return win32::OpenDocumentFile(name, lookOnly_);
  }

  void LookOnly() override { lookOnly_ = true; }

  MaskParts SplitMask(const std::string& mask) const override {
    const size_t separator = mask.find_last_of("\\/:");
    if (separator == std::string::npos) return {"", mask};
    // A drive alone ("C:") means that drive's current folder; a separator right after it
    // ("C:\") or alone ("\") means the root.
    std::string folder = mask.substr(0, separator + 1);
    if (folder.size() > 1 && mask[separator] != ':' && folder[folder.size() - 2] != ':') {
      folder.pop_back();
    }
    return {folder, mask.substr(separator + 1)};
  }

  bool EnterFolder(const std::string& folder) override {
    entered_.clear();
    start_.clear();
    if (origin_.empty()) origin_ = CurrentFolder();
    return NameIsUsable(folder) && SetCurrentDirectoryA(folder.c_str());
  }

  void ReturnToStart() override {
    entered_.clear();
    start_.clear();
    // Never left: no folder was entered by a mask.
    if (origin_.empty()) return;
    if (!SetCurrentDirectoryA(origin_.c_str())) RaiseLastError(RaiseSite());
  }

  // Each folder entered is remembered by its name and identity only, so memory is the path's.
  void EnterSubfolder(const std::string& name) override {
    if (!NameIsUsable(name)) RaiseCode(kFileNotFound, RaiseSite());
    if (start_.empty()) {
      start_ = CurrentFolder();
      startIdentity_ = FolderIdentity(".");
    }
    // A junction or symbolic link to a folder is not entered.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) RaiseLastError(RaiseSite());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      RaiseCode(kPathNotFound, RaiseSite());
    }
    // A current folder takes at most MAX_PATH less room for a file name (248 characters) in a
    // program that is not made for long paths; past it, the run ends with code 3 rather than
    // leave the system to fail (Wine crashes there).
    size_t length = start_.size();
    for (const Entered& folder : entered_) length += folder.name.size() + 1;
    if (length + name.size() + 1 > MAX_PATH - 12) RaiseCode(kPathNotFound, RaiseSite());
    if (!SetCurrentDirectoryA(name.c_str())) RaiseLastError(RaiseSite());
    entered_.push_back(Entered{name, FolderIdentity(".")});
  }

  // Up through "..", which must be the folder the walk came from; where it is not (a folder on
  // the way was moved), down again from the starting folder by the names entered, each checked.
  void LeaveSubfolder() override {
    entered_.pop_back();
    const uint64_t expected = entered_.empty() ? startIdentity_ : entered_.back().identity;
    if (SetCurrentDirectoryA("..") && FolderIdentity(".") == expected) return;
    if (!SetCurrentDirectoryA(start_.c_str()) || FolderIdentity(".") != startIdentity_) {
      RaiseCode(kPathNotFound, RaiseSite());
    }
    for (const Entered& folder : entered_) {
      if (!SetCurrentDirectoryA(folder.name.c_str()) || FolderIdentity(".") != folder.identity) {
        RaiseCode(kPathNotFound, RaiseSite());
      }
    }
  }

  std::vector<FolderEntry> ListFolder() override {
    // Everything, in the order the system delivers: the tool's own matcher takes the long and
    // the short name, since Wine's own matching of "*.htm?" misses a.htm.
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("*", &entry);
    if (search == INVALID_HANDLE_VALUE) {
      // The starting folder's listing that cannot be had is a search that cannot be started;
      // an entered folder's is a failure.
      if (entered_.empty() || GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
      RaiseLastError(RaiseSite());
    }
    do {
      if (!lookOnly_ && RemoveIfDeadRunsTemporary(entry)) continue;
      const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      entries.push_back(FolderEntry{entry.cFileName, entry.cAlternateFileName, isFolder});
    } while (FindNextFileA(search, &entry));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
      SetLastError(error);
      RaiseLastError(RaiseSite());
    }
    return entries;
  }

 private:
  struct Entered {
    std::string name;
    uint64_t identity;
  };

  static std::string CurrentFolder() {
    std::string folder(MAX_PATH, '\0');
    for (;;) {
      const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), folder.data());
      if (length == 0) RaiseLastError(RaiseSite());
      if (length < folder.size()) {
        folder.resize(length);
        return folder;
      }
      folder.resize(length);
    }
  }

  // A folder's volume and index in one number: what tells it from any other folder.
  static uint64_t FolderIdentity(const char* name) {
    HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    HandleGuard guard(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return 0;
    return (static_cast<uint64_t>(info.dwVolumeSerialNumber) << 40) ^
           ((static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
  }

  bool lookOnly_ = false;
  // The folder the run started in, kept from the first mask's folder entered.
  std::string origin_;
  std::string start_;
  uint64_t startIdentity_ = 0;
  std::vector<Entered> entered_;
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return std::make_unique<Win32FileSystem>();
}

}  // namespace ostrabel
