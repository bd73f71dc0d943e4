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

std::string KbFigure(int64_t bytes) {
  // Hundredths of a kB, rounded half up, in exact integer arithmetic: floor(bytes*100/1024 + 1/2).
  const __int128 hundredths = (static_cast<__int128>(bytes) * 100 + 512) / 1024;
  const int64_t whole = static_cast<int64_t>(hundredths / 100);
  const int fraction = static_cast<int>(hundredths % 100);
  std::string figure = std::to_string(whole);
  figure += '.';
  figure += static_cast<char>('0' + fraction / 10);
  figure += static_cast<char>('0' + fraction % 10);
  return figure;
}

}  // namespace ostrabel
