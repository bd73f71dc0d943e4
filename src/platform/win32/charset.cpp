#include "platform/charset.h"

namespace ostrabel {

// The messages are German: their letters beyond ASCII (ü, ö) lie in U+00A0 to U+00FF, where
// Windows-1252 has the same numbers as Unicode, so a two-byte UTF-8 sequence becomes one byte.
std::string SystemText(std::string_view ownText) {
  std::string text;
  text.reserve(ownText.size());
  for (size_t i = 0; i < ownText.size(); ++i) {
    const auto lead = static_cast<unsigned char>(ownText[i]);
    if ((lead == 0xC2 || lead == 0xC3) && i + 1 < ownText.size()) {
      const auto trail = static_cast<unsigned char>(ownText[i + 1]);
      if ((trail & 0xC0) == 0x80) {
        text.push_back(static_cast<char>(((lead & 0x03) << 6) | (trail & 0x3F)));
        ++i;
        continue;
      }
    }
    text.push_back(ownText[i]);
  }
  return text;
}

}  // namespace ostrabel
