/*
 * Shared Windows helpers for the other files: a name is first checked for an embedded NUL, handles
 * are opened, sized, closed or written whole, and reads take their position from an OVERLAPPED so
 * a handle's own position never matters. Every failure is raised as an EInOutError with the
 * system's code or a given one.
 */
#include "platform/win32/handles.h"

#include "common/errors.h"
#include "platform/system_errors.h"

namespace ostrabel::win32 {

bool NameIsUsable(const std::string& name) {
  return name.find('\0') == std::string::npos;
}

void RaiseCode(int code, const void* where) {
  throw EInOutError(code, where);
}

HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
  // Refused here, so a caller that raises the last error reports the file as not found.
  if (!NameIsUsable(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

int64_t SizeOf(HANDLE handle) {
  DWORD high = 0;
  const DWORD low = GetFileSize(handle, &high);
  // A real size can have a low part equal to INVALID_FILE_SIZE; only a last error marks failure.
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) RaiseLastError(RaiseSite());
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

void CloseOrRaise(HANDLE handle) {
  if (!CloseHandle(handle)) RaiseLastError(RaiseSite());
}

void WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a DWORD length, so chunks are capped at 1 GiB: 3 GiB takes three calls.
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) RaiseLastError(RaiseSite());
    // A write that succeeds but takes nothing would loop forever, so it counts as a full disk.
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

size_t ReadUpTo(HANDLE handle, uint64_t offset, char* buffer, size_t n) {
  size_t total = 0;
  while (total < n) {
    OVERLAPPED position = At(offset + total);
    const size_t left = n - total;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(handle, buffer + total, chunk, &got, &position)) {
      // A positioned read at or past the end fails with this code; it ends the read with a short
      // count.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      RaiseLastError(RaiseSite());
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

}  // namespace ostrabel::win32
