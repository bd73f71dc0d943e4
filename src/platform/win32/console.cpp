#include "platform/console.h"

#include <windows.h>

#include "common/errors.h"
#include "platform/error_codes.h"

namespace ostrabel {

Console::Console() {
  terminal_ = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
  buffer_.reserve(kBufferSize);
}

void Console::Emit(std::string_view bytes) {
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

void Console::Write(std::string_view piece) {
  if (terminal_) {
    Emit(piece);
    return;
  }
  while (!piece.empty()) {
    size_t room = kBufferSize - buffer_.size();
    size_t take = piece.size() < room ? piece.size() : room;
    buffer_.append(piece.substr(0, take));
    piece.remove_prefix(take);
    if (buffer_.size() == kBufferSize) {
      // Empty the buffer before writing so a failed write is not repeated by a later flush.
      std::string full;
      full.swap(buffer_);
      buffer_.reserve(kBufferSize);
      Emit(full);
    }
  }
}

void Console::Flush() {
  if (buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);
  Emit(pending);
}

}  // namespace ostrabel
