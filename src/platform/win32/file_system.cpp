#include "platform/file_system.h"

#include <windows.h>

#include <string>

#include "common/error_codes.h"
#include "common/errors.h"
#include "platform/system_errors.h"

namespace ostrabel {
namespace {

// A name with a NUL byte would be cut short by the system and name another file.
bool NameIsUsable(const std::string& name) {
  return name.find('\0') == std::string::npos;
}

[[noreturn]] void RaiseCode(int code, const void* where) {
  throw EInOutError(code, where);
}

// Closes a handle when the scope ends, unless released.
class HandleGuard {
 public:
  explicit HandleGuard(HANDLE handle) : handle_(handle) {}
  ~HandleGuard() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
  if (!NameIsUsable(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// The file's length; raises the system's code when it cannot be had.
int64_t SizeOf(HANDLE handle) {
  DWORD high = 0;
  const DWORD low = GetFileSize(handle, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) RaiseLastError(RaiseSite());
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

void CloseOrRaise(HANDLE handle) {
  if (!CloseHandle(handle)) RaiseLastError(RaiseSite());
}

void WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) RaiseLastError(RaiseSite());
    if (written == 0) RaiseCode(ERROR_DISK_FULL, RaiseSite());
    bytes.remove_prefix(written);
  }
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED position = {};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// Up to n bytes from offset on, fewer where the file ends first. The offset goes with each read,
// so the handle's own position does not matter.
size_t ReadUpTo(HANDLE handle, uint64_t offset, char* buffer, size_t n) {
  size_t total = 0;
  while (total < n) {
    OVERLAPPED position = At(offset + total);
    const size_t left = n - total;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(handle, buffer + total, chunk, &got, &position)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      RaiseLastError(RaiseSite());
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

std::string FolderOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/:");
  if (separator == std::string::npos) return "";
  return path.substr(0, separator + 1);
}

// A new, empty file beside the document, named so that no other file is taken over.
HANDLE CreateTemporary(const std::string& folder, std::string& name) {
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    name = folder + ".ostrabel-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(attempt) + ".tmp";
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
      RaiseLastError(RaiseSite());
    }
  }
  RaiseCode(ERROR_FILE_EXISTS, RaiseSite());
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

std::string ReadDocumentFile(const std::string& name) {
  // Others may read the document meanwhile, not write it; a folder is refused with code 5.
  HANDLE handle = Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) RaiseLastError(RaiseSite());
  HandleGuard guard(handle);
  // A device (CON, a named pipe) is no document and could block forever.
  if (GetFileType(handle) != FILE_TYPE_DISK) RaiseCode(kAccessDenied, RaiseSite());
  std::string content;
  content.resize(static_cast<size_t>(SizeOf(handle)));
  size_t total = 0;
  for (;;) {
    if (total == content.size()) content.resize(total + 65536);  // the file may have grown
    const size_t left = content.size() - total;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(handle, content.data() + total, chunk, &got, nullptr)) {
      RaiseLastError(RaiseSite());
    }
    if (got == 0) break;
    total += got;
  }
  content.resize(total);
  CloseOrRaise(guard.Release());
  return content;
}

// Refuses a document that may not be replaced; a document of that name need not exist.
void CheckReplaceable(const std::string& name) {
  if (!NameIsUsable(name)) RaiseCode(kFileNotFound, RaiseSite());
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // The system refuses to put a file of normal attributes in the place of a read-only,
    // hidden or system file; a folder is no document.
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_DIRECTORY)) {
      RaiseCode(kAccessDenied, RaiseSite());
    }
    // The document must be free for writing: another process holding it open for writing (or
    // without letting others write) keeps it, with code 32. Renaming over it needs it closed.
    HANDLE existing = Open(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    if (existing == INVALID_HANDLE_VALUE) RaiseLastError(RaiseSite());
    CloseOrRaise(existing);
  }
}

void ReplaceDocumentFile(const std::string& name, ContentSource& content) {
  CheckReplaceable(name);
  std::string temporaryName;
  HandleGuard temporary(CreateTemporary(FolderOf(name), temporaryName));
  try {
    content.Rewind();
    for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
      WriteAll(temporary.Get(), piece);
    }
    CloseOrRaise(temporary.Release());
    // One rename puts the complete new content in place; the old document is never emptied.
    if (!MoveFileExA(temporaryName.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      RaiseLastError(RaiseSite());
    }
  } catch (...) {
    const HANDLE handle = temporary.Release();
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    DeleteFileA(temporaryName.c_str());
    throw;
  }
}

// A spill file in the folder for temporary files, readable by this process alone and deleted
// by the system when its handle closes, however the run ends.
class Win32SpillFile final : public SpillFile {
 public:
  explicit Win32SpillFile(HANDLE handle) : handle_(handle) {}
  ~Win32SpillFile() override { CloseHandle(handle_); }
  Win32SpillFile(const Win32SpillFile&) = delete;
  Win32SpillFile& operator=(const Win32SpillFile&) = delete;

  // Each write and read names its offset: a read moves the file position of this handle.
  void Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
      OVERLAPPED position = At(size_);
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data(), chunk, &written, &position)) {
        RaiseLastError(RaiseSite());
      }
      if (written == 0) RaiseCode(ERROR_DISK_FULL, RaiseSite());
      bytes.remove_prefix(written);
      size_ += written;
    }
  }

  void ReadAt(uint64_t offset, char* buffer, size_t n) override {
    if (ReadUpTo(handle_, offset, buffer, n) != n) RaiseCode(kReadPastEnd, RaiseSite());
  }

 private:
  HANDLE handle_;
  uint64_t size_ = 0;
};

std::unique_ptr<SpillFile> OpenSpillFile() {
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) return nullptr;
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = std::string(folder) + "ostrabel-" +
                             std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) +
                             ".tmp";
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return std::make_unique<Win32SpillFile>(handle);
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return nullptr;
}

class Win32DocumentFile final : public DocumentFile {
 public:
  Win32DocumentFile(std::string name, std::string content)
      : name_(std::move(name)), content_(std::move(content)) {}
  std::string TakeContent() override { return std::move(content_); }
  std::unique_ptr<SpillFile> OpenSpill() override { return OpenSpillFile(); }
  void Replace(ContentSource& content) override { ReplaceDocumentFile(name_, content); }
  void KeepUnchanged() override { CheckReplaceable(name_); }

 private:
  std::string name_;
  std::string content_;
};

class Win32FileSystem final : public FileSystem {
 public:
  bool FileExists(const std::string& name) override {
    if (name.empty() || !NameIsUsable(name)) return false;
    // The name as it stands: a wildcard in it names no file here, as it would in a search.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  }

  std::optional<FileIdentity> Identify(const std::string& name) override {
    // The attribute test first, so a device name (CON, COM1) is never opened.
    if (!FileExists(name)) return std::nullopt;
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
    return std::make_unique<Win32DocumentFile>(name, ReadDocumentFile(name));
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
