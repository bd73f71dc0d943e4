// The system calls every Windows room makes, each done once here: handles closed whatever
// happens, failures raised with the system's code, positioned reads.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrabel::win32 {

// A name with a NUL byte would be cut short by the system and name another file.
bool NameIsUsable(const std::string& name);

[[noreturn]] void RaiseCode(int code, const void* where);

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

HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition);
// The file's length; raises the system's code when it cannot be had.
int64_t SizeOf(HANDLE handle);
void CloseOrRaise(HANDLE handle);
void WriteAll(HANDLE handle, std::string_view bytes);
// The position a read or write at `offset` names, so the handle's own position does not matter.
OVERLAPPED At(uint64_t offset);
// Up to n bytes from offset on, fewer where the file ends first.
size_t ReadUpTo(HANDLE handle, uint64_t offset, char* buffer, size_t n);

}  // namespace ostrabel::win32
