#include "platform/win32/spill_file.h"

#include <windows.h>

#include <string>

#include "common/error_codes.h"
#include "common/errors.h"
#include "platform/system_errors.h"
#include "platform/win32/handles.h"

namespace ostrabel::win32 {
namespace {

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

}  // namespace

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

}  // namespace ostrabel::win32
