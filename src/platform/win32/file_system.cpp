#include "platform/file_system.h"

#include <windows.h>

#include <string>

#include "common/errors.h"
#include "platform/system_errors.h"
#include "platform/win32/document_file.h"
#include "platform/win32/handles.h"

// Folders, their listing and pictures; the document file and its save are in document_file.h.
namespace ostrabel {
namespace {

using namespace win32;

// The name as it stands names a file that is no folder or device: a wildcard in it names no
// file here, as it would in a search.
bool IsPlainFile(const std::string& name) {
  if (name.empty() || !NameIsUsable(name)) return false;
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

  std::unique_ptr<PictureFile> OpenPicture(const std::string& name, PictureAccess access) override {
    if (access == PictureAccess::kShared) {
      HANDLE handle = Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
      if (handle == INVALID_HANDLE_VALUE) RaiseLastError(RaiseSite());
      HandleGuard guard(handle);
      const int64_t size = SizeOf(handle);
      return std::make_unique<Win32PictureFile>(guard.Release(), size);
    }
    // Others may read the picture meanwhile, but not hold it for writing.
    HANDLE handle = Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) throw EFOpenError(name, RaiseSite());
    HandleGuard guard(handle);
    DWORD high = 0;
    const DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
      throw EFOpenError(name, RaiseSite());
    }
    const int64_t size = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    return std::make_unique<Win32PictureFile>(guard.Release(), size);
  }

  std::unique_ptr<DocumentFile> OpenDocument(const std::string& name) override {
    return win32::OpenDocumentFile(name);
  }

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
    return NameIsUsable(folder) && SetCurrentDirectoryA(folder.c_str());
  }

  bool EnterSubfolder(const std::string& name) override {
    if (!NameIsUsable(name)) return false;
    // A junction or symbolic link to a folder is not entered.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return false;
    }
    std::string parent(MAX_PATH, '\0');
    for (;;) {
      const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(parent.size()), parent.data());
      if (length == 0) return false;
      if (length < parent.size()) {
        parent.resize(length);
        break;
      }
      parent.resize(length);
    }
    if (!SetCurrentDirectoryA(name.c_str())) return false;
    parents_.push_back(std::move(parent));
    return true;
  }

  void LeaveSubfolder() override {
    const std::string parent = std::move(parents_.back());
    parents_.pop_back();
    if (!SetCurrentDirectoryA(parent.c_str())) RaiseLastError(RaiseSite());
  }

  std::vector<FolderEntry> ListFolder() override {
    // Everything, in the order the system delivers: the tool's own matcher takes the long and
    // the short name, since Wine's own matching of "*.htm?" misses a.htm.
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("*", &entry);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
      const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      entries.push_back(FolderEntry{entry.cFileName, entry.cAlternateFileName, isFolder});
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return entries;
  }

 private:
  std::vector<std::string> parents_;
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return std::make_unique<Win32FileSystem>();
}

}  // namespace ostrabel
