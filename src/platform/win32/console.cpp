#include "platform/console.h"

#include <windows.h>

#include "common/errors.h"
#include "platform/system_errors.h"

namespace ostrabel {

bool StandardOutput::IsTerminal() {
  return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

void StandardOutput::Emit(std::string_view bytes) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(output, bytes.data(), chunk, &written, nullptr)) RaiseLastError(RaiseSite());
    if (written == 0) {
      // A write that takes nothing would loop forever; the output is as good as full.
      SetLastError(ERROR_DISK_FULL);
      RaiseLastError(RaiseSite());
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace ostrabel
