#include "platform/console.h"

#include <windows.h>

#include "common/errors.h"
#include "platform/system_errors.h"

namespace ostrabel {

bool StandardOutput::IsTerminal() {
  return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

TerminalCharset StandardOutput::Charset() {
  TerminalCharset charset;
  const UINT codePage = GetConsoleOutputCP();
  charset.Utf8 = codePage == CP_UTF8;
  if (charset.Utf8) return charset;
  // The bytes the console's code page turns into C1 controls: in Windows-1252 only its five
  // unassigned ones, in 437 or 850 none.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char single = static_cast<char>(byte);
    wchar_t wide = 0;
    if (MultiByteToWideChar(codePage, 0, &single, 1, &wide, 1) == 1 && wide >= 0x80 &&
        wide <= 0x9F) {
      charset.HighControls.set(static_cast<size_t>(byte - 0x80));
    }
  }
  return charset;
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
