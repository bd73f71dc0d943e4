// Mask matching on arbitrary names and masks (the input split at its first NUL: name, then mask).
// The matcher must agree with a plain table-filling matcher written here from the rules, and keep
// the properties that follow from them: a mask without wildcards is a case-blind comparison, "*"
// takes every name, and a star appended to a matching mask keeps it matching. Long names against
// masks full of stars must stay fast: a matcher that backtracks without bound runs into the
// fuzzer's timeout.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/wildcard.h"

namespace {

// The reference builds a table of (name length + 1) x (mask length + 1) cells; above this many
// the input is left to the properties alone, so that long inputs still run fast.
constexpr size_t kReferenceCellLimit = size_t{1} << 20;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(char a, char b) {
  return Upper(a) == Upper(b);
}

bool HasWildcard(std::string_view mask) {
  return mask.find_first_of("*?") != std::string_view::npos;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameIgnoringCase(a[i], b[i])) return false;
  }
  return true;
}

// The rules, filled in from the ends backwards: row i says for each j whether name[i..] matches
// mask[j..]. '*' takes no character or one more; '?' takes exactly one while the name lasts and
// none once it has ended; any other character takes its own letter in either case.
bool ReferenceMatch(std::string_view name, std::string_view mask) {
  const size_t n = name.size(), m = mask.size();
  std::vector<char> next(m + 1, 0), row(m + 1, 0);  // rows i + 1 and i
  for (size_t i = n + 1; i-- > 0;) {
    const bool nameLeft = i < n;
    row[m] = !nameLeft;
    for (size_t j = m; j-- > 0;) {
      switch (mask[j]) {
        case '*':
          row[j] = row[j + 1] || (nameLeft && next[j]);
          break;
        case '?':
          row[j] = nameLeft ? next[j + 1] : row[j + 1];
          break;
        default:
          row[j] = nameLeft && SameIgnoringCase(name[i], mask[j]) && next[j + 1];
      }
    }
    next.swap(row);
  }
  return next[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string_view name = input.substr(0, split);
  const std::string_view mask = input.substr(split + 1);

  const bool matches = ostrabel::MatchesMask(name, mask);

  if ((name.size() + 1) * (mask.size() + 1) <= kReferenceCellLimit &&
      matches != ReferenceMatch(name, mask)) {
    std::abort();
  }
  if (!HasWildcard(mask) && matches != EqualIgnoringCase(name, mask)) std::abort();
  if (!ostrabel::MatchesMask(name, "*")) std::abort();
  if (matches && !ostrabel::MatchesMask(name, std::string(mask) + '*')) std::abort();
  // Case never matters, on either side.
  std::string upperName(name);
  for (char& c : upperName) c = Upper(c);
  if (ostrabel::MatchesMask(upperName, mask) != matches) std::abort();
  // A name without wildcards of its own is matched by itself as a mask.
  if (!HasWildcard(name) && !ostrabel::MatchesMask(name, name)) std::abort();
  return 0;
}
