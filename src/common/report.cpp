#include "common/report.h"

#include <initializer_list>

#include "common/text.h"

namespace ostrabel {

namespace {

// The pieces of one line, joined.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (const std::string_view piece : pieces) line.append(piece);
  return line;
}

}  // namespace

void Report::DocumentName(std::string_view shownName) {
  console_.NameLine(Joined({" ", shownName}));
}

void Report::PictureNotFound(std::string_view name) {
  console_.NameLine(Joined({"  ", name, " not found"}));
}

void Report::PictureNotSupported(std::string_view name) {
  console_.NameLine(Joined({"  ", name, " not supported file type"}));
}

void Report::PictureMeasured(std::string_view name, PictureSize size) {
  console_.NameLine(
      Joined({"  ", name, " (", DecimalText(size.Width), " x ", DecimalText(size.Height), ")"}));
}

void Report::TagChange(std::string_view before, std::string_view after) {
  console_.NameLine(Joined({"  - <", before, ">"}));
  console_.NameLine(Joined({"  + <", after, ">"}));
}

void Report::DocumentTotal(ByteTotal pictureBytes) {
  console_.Line("  ===================");
  // Three pieces, each reaching a terminal the moment it is written.
  console_.Write("  ");
  console_.Write(KbFigure(pictureBytes));
  console_.Write(" kB\r\n");
  console_.Line("");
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
