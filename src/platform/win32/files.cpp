#include "platform/files.h"

#include <windows.h>

#include <string>

#include "common/errors.h"
#include "platform/error_codes.h"

namespace ostrabel {
namespace {

// A name with a NUL byte would be cut short by the system and name another file.
bool NameIsUsable(const std::string& name) {
  return name.find('\0') == std::string::npos;
}

[[noreturn]] void RaiseCode(int code, const void* where) {
  throw EInOutError(code, where);
}

HANDLE AsHandle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}
intptr_t AsNumber(HANDLE handle) {
  return reinterpret_cast<intptr_t>(handle);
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

}  // namespace

bool FileExists(const std::string& name) {
  if (name.empty() || !NameIsUsable(name)) return false;
  // The name as it stands: a wildcard in it names no file here, as it would in a search.
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

PictureFile PictureFile::OpenShared(const std::string& name) {
  HANDLE handle = Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) RaiseLastError(RaiseSite());
  HandleGuard guard(handle);
  const int64_t size = SizeOf(handle);
  return PictureFile(AsNumber(guard.Release()), size);
}

PictureFile PictureFile::OpenForLoad(const std::string& name) {
  // Others may read the picture meanwhile, but not hold it for writing.
  HANDLE handle = Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) throw EFOpenError(name, RaiseSite());
  HandleGuard guard(handle);
  DWORD high = 0;
  const DWORD low = GetFileSize(handle, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) throw EFOpenError(name, RaiseSite());
  const int64_t size = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
  return PictureFile(AsNumber(guard.Release()), size);
}

PictureFile::PictureFile(PictureFile&& other) noexcept
    : handle_(other.handle_), size_(other.size_) {
  other.handle_ = -1;
}

PictureFile::~PictureFile() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

void PictureFile::Close() {
  const intptr_t handle = handle_;
  handle_ = -1;
  if (handle != -1) CloseOrRaise(AsHandle(handle));
}

size_t PictureFile::ReadAt(int64_t offset, void* buffer, size_t n) {
  size_t total = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (total < n) {
    const uint64_t at = static_cast<uint64_t>(offset) + total;
    OVERLAPPED position = {};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const size_t left = n - total;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), bytes + total, chunk, &got, &position)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      RaiseLastError(RaiseSite());
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

void PictureFile::ReadExact(int64_t offset, void* buffer, size_t n) {
  if (ReadAt(offset, buffer, n) != n) RaiseCode(kReadPastEnd, RaiseSite());
}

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

void ReplaceDocumentFile(const std::string& name, std::string_view content) {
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

  std::string temporaryName;
  HandleGuard temporary(CreateTemporary(FolderOf(name), temporaryName));
  try {
    WriteAll(temporary.Get(), content);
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

}  // namespace ostrabel
