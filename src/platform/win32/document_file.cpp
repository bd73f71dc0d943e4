#include "platform/win32/document_file.h"

#include <windows.h>

#include "common/error_codes.h"
#include "common/errors.h"
#include "platform/system_errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/spill_file.h"

namespace ostrabel::win32 {
namespace {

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

}  // namespace

std::unique_ptr<DocumentFile> OpenDocumentFile(const std::string& name) {
  return std::make_unique<Win32DocumentFile>(name, ReadDocumentFile(name));
}

}  // namespace ostrabel::win32
