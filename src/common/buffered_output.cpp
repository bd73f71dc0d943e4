#include "common/buffered_output.h"

#include <cstdint>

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
  if (!terminal_) {
    Line(text);
    return;
  }
  Line(ShownOnTerminal(text, charset_));
}

std::string BufferedOutput::Shown(std::string_view name) const {
  return terminal_ ? ShownOnTerminal(name, charset_) : std::string(name);
}

namespace {

// The length of the well-formed UTF-8 character at the start of `text` (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF) and its code point; 0 where none starts there.
size_t Utf8Character(std::string_view text, uint32_t& codePoint) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  uint32_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return length;
}

}  // namespace

std::string ShownOnTerminal(std::string_view text, const TerminalCharset& charset) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      shown.push_back('?');
      ++at;
    } else if (byte < 0x80) {
      shown.push_back(text[at++]);
    } else if (!charset.Utf8) {
      shown.push_back(charset.HighControls[byte - 0x80] ? '?' : text[at]);
      ++at;
    } else {
      uint32_t codePoint = 0;
      const size_t length = Utf8Character(text.substr(at), codePoint);
      if (length == 0) {
        // A byte outside any character: a C1 control where it reads as one.
        shown.push_back(byte <= 0x9F ? '?' : text[at]);
        ++at;
      } else if (codePoint <= 0x9F) {
        shown.push_back('?');
        at += length;
      } else {
        shown.append(text.substr(at, length));
        at += length;
      }
    }
  }
  return shown;
}

void BufferedOutput::Flush() {
  if (buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);
  sink_.Emit(pending);
}

}  // namespace ostrabel
