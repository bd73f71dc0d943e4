#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.h"
#include "platform/error_codes.h"

namespace ostrabel {

Console::Console() {
  struct stat info;
  terminal_ = fstat(STDOUT_FILENO, &info) == 0 && S_ISCHR(info.st_mode);
  buffer_.reserve(kBufferSize);
}

void Console::Emit(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseLastError(RaiseSite());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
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
