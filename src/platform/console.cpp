// The buffering rule of standard output, the same on every platform; each platform's console
// file supplies the constructor (is it a terminal?) and Emit (one write to standard output).
#include "platform/console.h"

namespace ostrabel {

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
