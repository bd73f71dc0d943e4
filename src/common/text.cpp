#include "common/text.h"

namespace ostrabel {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

std::string_view FileExtension(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (fileName.find_first_of("\\:", dot) != std::string_view::npos) return {};
  return fileName.substr(dot);
}

std::string DecimalText(int64_t value) {
  return std::to_string(value);
}

namespace {

// Decimal digits of a non-negative 128-bit number.
std::string DigitsOf(unsigned __int128 value) {
  char digits[40];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  std::string text;
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

}  // namespace

std::string KbFigure(ByteTotal bytes) {
  // Hundredths of a kB, floor(bytes * 100 / 1024 + 1/2), in exact integer arithmetic: the
  // quotient and the remainder by 1024 are taken first (rounded towards minus infinity), so the
  // multiplication by 100 cannot overflow for any 128-bit input.
  ByteTotal kilo = bytes / 1024;
  ByteTotal rest = bytes % 1024;
  if (rest < 0) {
    rest += 1024;
    kilo -= 1;
  }
  const ByteTotal hundredths = kilo * 100 + (rest * 100 + 512) / 1024;
  const bool negative = hundredths < 0;
  const unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(hundredths)
                                               : static_cast<unsigned __int128>(hundredths);
  const int fraction = static_cast<int>(magnitude % 100);
  std::string figure = negative ? "-" : "";
  figure += DigitsOf(magnitude / 100);
  figure += '.';
  figure += static_cast<char>('0' + fraction / 10);
  figure += static_cast<char>('0' + fraction % 10);
  return figure;
}

}  // namespace ostrabel
