#include "document/character_references.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace ostrabel {

namespace {

struct NamedReference {
  std::string_view Name;  // without the '&'; with the ';' where the name has one
  std::string_view Text;  // UTF-8
};

constexpr NamedReference kNamedReferences[] = {
#include "document/character_reference_table.inc"
};
constexpr size_t kLongestName = 32;

constexpr char32_t kReplacement = 0xFFFD;

// What a numeric reference to 0x80..0x9F stands for (0 where the byte has no character there).
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsAsciiAlphanumeric(char c) {
  const char lower = static_cast<char>(c | 0x20);
  return IsAsciiDigit(c) || (lower >= 'a' && lower <= 'z');
}

int HexDigit(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  const char lower = static_cast<char>(c | 0x20);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

const NamedReference* FindName(std::string_view name) {
  const auto* found = std::lower_bound(
      std::begin(kNamedReferences), std::end(kNamedReferences), name,
      [](const NamedReference& entry, std::string_view key) { return entry.Name < key; });
  return found != std::end(kNamedReferences) && found->Name == name ? found : nullptr;
}

// A numeric reference at `at` (just after "&#"): appends its character and gives the bytes
// read after "&#", or 0 when no digit follows (then it is no reference).
size_t DecodeNumeric(std::string_view rest, std::string& out) {
  const bool hex = !rest.empty() && (rest[0] == 'x' || rest[0] == 'X');
  size_t i = hex ? 1 : 0;
  const size_t digitsStart = i;
  uint32_t value = 0;
  bool tooLarge = false;
  for (; i < rest.size(); ++i) {
    const int digit = hex ? HexDigit(rest[i]) : (IsAsciiDigit(rest[i]) ? rest[i] - '0' : -1);
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    if (value > 0x10FFFF) {
      tooLarge = true;
      value = 0x110000;  // stays past the range however many digits follow
    }
  }
  if (i == digitsStart) return 0;
  if (i < rest.size() && rest[i] == ';') ++i;
  char32_t c = value;
  if (tooLarge || value == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
    c = kReplacement;
  } else if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) {
    c = kWindows1252[value - 0x80];
  }
  AppendUtf8(c, out);
  return i;
}

// A named reference at the start of `rest` (just after "&"): appends its text and gives the bytes
// read after "&", or 0 when it is no reference here.
size_t DecodeNamed(std::string_view rest, std::string& out) {
  size_t run = 0;
  while (run < rest.size() && run < kLongestName && IsAsciiAlphanumeric(rest[run])) ++run;
  if (run == 0) return 0;
  if (run < rest.size() && rest[run] == ';') {
    if (const NamedReference* entry = FindName(rest.substr(0, run + 1))) {
      out.append(entry->Text);
      return run + 1;
    }
  }
  // Only names without ';' are left: the longest one that begins the run.
  for (size_t length = run; length > 0; --length) {
    const NamedReference* entry = FindName(rest.substr(0, length));
    if (entry == nullptr) continue;
    // In an attribute, a name without its ';' before '=' or a letter or digit is kept as text.
    if (length < rest.size() && (rest[length] == '=' || IsAsciiAlphanumeric(rest[length]))) {
      return 0;
    }
    out.append(entry->Text);
    return length;
  }
  return 0;
}

}  // namespace

void DecodeAttributeValue(std::string_view raw, std::string& out) {
  for (;;) {
    const void* found = raw.empty() ? nullptr : std::memchr(raw.data(), '&', raw.size());
    if (found == nullptr) {
      out.append(raw);
      return;
    }
    const size_t amp = static_cast<size_t>(static_cast<const char*>(found) - raw.data());
    out.append(raw.substr(0, amp));
    const std::string_view rest = raw.substr(amp + 1);
    size_t used = 0;
    if (!rest.empty() && rest[0] == '#') {
      used = DecodeNumeric(rest.substr(1), out);
      if (used > 0) ++used;
    } else {
      used = DecodeNamed(rest, out);
    }
    if (used == 0) {
      out.push_back('&');
      raw = rest;
    } else {
      raw = rest.substr(used);
    }
  }
}

}  // namespace ostrabel
