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

// From the last dot to the end, dot included, unless a backslash or colon follows that dot; the
// forward slash is no separator here. Empty when there is no such dot.
std::string_view FileExtension(std::string_view fileName);

// Decimal text: minus sign for negatives, no leading zeros, "0" for zero.
std::string DecimalText(int64_t value);

// A sum of picture sizes: 128 bits, so no count of 64-bit sizes a run can add up overflows it.
using ByteTotal = __int128;

// Bytes as kilobytes with two decimals, the third decimal rounding half up (towards plus
// infinity): 128 gives "0.13", -1000 gives "-0.98". Exact for every value.
std::string KbFigure(ByteTotal bytes);

}  // namespace ostrabel
