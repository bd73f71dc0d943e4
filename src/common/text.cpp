/*
 * ASCII-only case folding and comparison, extension extraction and decimal formatting over plain
 * bytes.
 */
#include "common/text.h"

namespace ostrabel {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

bool EqualsUpper(std::string_view text, std::string_view upper) {
  // Folding maps byte to byte, so texts of unequal size can never match.
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperChar(text[i]) != upper[i]) return false;
  }
  return true;
}

bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only text is folded, so an 'A' in lower never matches anything.
    if (LowerChar(text[i]) != lower[i]) return false;
  }
  return true;
}

std::string_view FileExtension(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return {};
  // A backslash or colon after the dot puts it in a folder or drive name: "a.b\c" gives empty.
  if (fileName.find_first_of("\\:", dot) != std::string_view::npos) return {};
  return fileName.substr(dot);
}

std::string DecimalText(int64_t value) {
  return std::to_string(value);
}

}  // namespace ostrabel
