#include "common/buffered_output.h"

namespace ostrabel {

void BufferedOutput::Write(std::string_view piece) {
  if (immediate_) {
    sink_.Emit(piece);
    return;
  }
  while (!piece.empty()) {
    const size_t room = kBufferSize - buffer_.size();
    const size_t take = piece.size() < room ? piece.size() : room;
    buffer_.append(piece.substr(0, take));
    piece.remove_prefix(take);
    if (buffer_.size() == kBufferSize) {
      // Empty the buffer before writing so a failed write is not repeated by a later flush.
      std::string full;
      full.swap(buffer_);
      buffer_.reserve(kBufferSize);
      sink_.Emit(full);
    }
  }
}

void BufferedOutput::NameLine(std::string_view text) {
  if (!immediate_) {
    Line(text);
    return;
  }
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  Line(shown);
}

void BufferedOutput::Flush() {
  if (buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);
  sink_.Emit(pending);
}

}  // namespace ostrabel
