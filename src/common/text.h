// Pure text helpers shared by every layer. Text is bytes: no character-set conversion anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrabel {

// Only a..z change; every other byte stays, whatever the locale.
inline char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
std::string UpperCase(std::string_view text);
// Whether `text`, upper-cased, equals `upper` (which is upper case already), without a copy.
bool EqualsUpper(std::string_view text, std::string_view upper);
// Only A..Z change.
inline char LowerChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
// Whether `text` equals `lower` (lower case already) but for the case of ASCII letters.
bool EqualsLower(std::string_view text, std::string_view lower);

// The first position of any of `bytes` in `text`, npos where none is. One pass over the text:
// std::string_view::find_first_of calls memchr once for each byte of the text.
inline size_t FindAnyOf(std::string_view text, std::string_view bytes) {
  for (size_t i = 0; i < text.size(); ++i) {
    for (const char byte : bytes) {
      if (text[i] == byte) return i;
    }
  }
  return std::string_view::npos;
}

// From the last dot to the end, dot included, unless a backslash or colon follows that dot; the
// forward slash is no separator here. Empty when there is no such dot.
std::string_view FileExtension(std::string_view fileName);

// Decimal text: minus sign for negatives, no leading zeros, "0" for zero.
std::string DecimalText(int64_t value);

}  // namespace ostrabel
