// Names as a terminal is shown them, for any bytes and either kind of terminal (the first byte
// picks UTF-8 or a code page whose C1 controls are the bytes it sets). Checked against the rule
// itself, decoded here independently: no C0 control, DEL or C1 control is left; every byte that
// is neither passes unchanged and in order; each control becomes exactly one '?'; and the shown
// text shows itself again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/buffered_output.h"

namespace {

bool IsControl(uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// The code point of the well-formed UTF-8 character at the start, and its length; 0 when none.
size_t Decode(std::string_view text, uint32_t& codePoint) {
  const auto b = [&text](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(text[i])); };
  if (text.empty()) return 0;
  const uint32_t lead = b(0);
  size_t length = lead < 0x80                   ? 1
                  : lead >= 0xC2 && lead < 0xE0 ? 2
                  : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xF0 && lead < 0xF5 ? 4
                                                : 0;
  if (length == 0 || text.size() < length) return 0;
  codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (b(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kLeast[length] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
      codePoint > 0x10FFFF) {
    return 0;
  }
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ostrabel::TerminalCharset charset;
  charset.Utf8 = (data[0] & 1) == 0;
  for (size_t bit = 0; bit < 128; ++bit)
    charset.HighControls[bit] = ((data[0] >> (bit % 7)) & 2) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string shown = ostrabel::ShownOnTerminal(text, charset);
  if (ostrabel::ShownOnTerminal(shown, charset) != shown) std::abort();
  // Walk both: every control of the input is one '?' in the output, everything else the same.
  size_t in = 0, out = 0;
  while (in < text.size()) {
    const auto byte = static_cast<uint8_t>(text[in]);
    size_t length = 1;
    bool control;
    if (charset.Utf8) {
      uint32_t codePoint = 0;
      length = Decode(text.substr(in), codePoint);
      control =
          length == 0 ? (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) : IsControl(codePoint);
      if (length == 0) length = 1;
    } else {
      control = byte < 0x20 || byte == 0x7F || (byte >= 0x80 && charset.HighControls[byte - 0x80]);
    }
    if (control) {
      if (out >= shown.size() || shown[out] != '?') std::abort();
      ++out;
    } else {
      if (shown.compare(out, length, text.substr(in, length)) != 0) std::abort();
      out += length;
    }
    in += length;
  }
  if (out != shown.size()) std::abort();
  return 0;
}
