#include "platform/win32/document_file.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "common/error_codes.h"
#include "common/errors.h"
#include "platform/system_errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/spill_file.h"
#include "platform/win32/temporary_files.h"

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
    name = TemporaryName(folder, attempt);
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

// Refuses a document by its attributes: the system refuses to put a file of normal attributes in
// the place of a read-only, hidden or system file, and a folder is no document.
void CheckAttributes(const std::string& name) {
  if (!NameIsUsable(name)) RaiseCode(kFileNotFound, RaiseSite());
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                     FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    RaiseCode(kAccessDenied, RaiseSite());
  }
}

// Refuses a document that may not be replaced; a document of that name need not exist.
void CheckReplaceable(const std::string& name) {
  CheckAttributes(name);
  if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // The document must be free for writing: another process holding it open for writing (or
    // without letting others write) keeps it, with code 32. Renaming over it needs it closed.
    HANDLE existing = Open(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    if (existing == INVALID_HANDLE_VALUE) RaiseLastError(RaiseSite());
    CloseOrRaise(existing);
  }
}

// The document must still hold the bytes it was read with: another program that saved it
// meanwhile (one that takes no share mode, with a file time a look cannot tell apart) keeps its
// work, with code 32. Writers are kept out while it is read.
void CheckSameBytes(const std::string& name, std::string_view asRead) {
  HANDLE handle = Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) RaiseLastError(RaiseSite());
  HandleGuard guard(handle);
  std::string chunk(65537, '\0');
  uint64_t offset = 0;
  for (;;) {
    const size_t want = std::min<size_t>(65536, asRead.size() - static_cast<size_t>(offset)) + 1;
    const size_t got = ReadUpTo(handle, offset, chunk.data(), want);
    if (got > asRead.size() - static_cast<size_t>(offset) ||
        asRead.substr(static_cast<size_t>(offset), got) != std::string_view(chunk.data(), got)) {
      RaiseCode(kSharingViolation, RaiseSite());
    }
    offset += got;
    if (got < want) break;
  }
  if (offset != asRead.size()) RaiseCode(kSharingViolation, RaiseSite());
  CloseOrRaise(guard.Release());
}

void ReplaceDocumentFile(const std::string& name, std::string_view asRead, ContentSource& content) {
  CheckReplaceable(name);
  std::string temporaryName;
  HandleGuard temporary(CreateTemporary(FolderOf(name), temporaryName));
  try {
    content.Rewind();
    for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
      WriteAll(temporary.Get(), piece);
    }
    // On the disk before it takes the name, so a power cut cannot leave an empty document.
    if (!FlushFileBuffers(temporary.Get())) RaiseLastError(RaiseSite());
    CloseOrRaise(temporary.Release());
    CheckSameBytes(name, asRead);
    // One rename puts the complete new content in place; the old document is never emptied.
    if (!MoveFileExA(temporaryName.c_str(), name.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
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
  Win32DocumentFile(std::string name, std::string content, bool lookOnly)
      : name_(std::move(name)), content_(std::move(content)), lookOnly_(lookOnly) {}
  std::string TakeContent() override { return std::move(content_); }
  std::unique_ptr<SpillFile> OpenSpill() override { return OpenSpillFile(); }
  void Replace(std::string_view asRead, ContentSource& content) override {
    if (lookOnly_) RaiseCode(kAccessDenied, RaiseSite());
    ReplaceDocumentFile(name_, asRead, content);
  }
  // A look meets the refusal of the attributes without opening the document for writing.
  void KeepUnchanged() override {
    if (lookOnly_) {
      CheckAttributes(name_);
    } else {
      CheckReplaceable(name_);
    }
  }

 private:
  std::string name_;
  std::string content_;
  bool lookOnly_;
};

}  // namespace

std::unique_ptr<DocumentFile> OpenDocumentFile(const std::string& name, bool lookOnly) {
  return std::make_unique<Win32DocumentFile>(name, ReadDocumentFile(name), lookOnly);
}

}  // namespace ostrabel::win32
