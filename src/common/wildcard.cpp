#include "common/wildcard.h"

#include "common/text.h"

namespace ostrabel {

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Greedy matching with one backtrack point per star: linear in practice, no recursion.
  size_t n = 0, m = 0;
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || UpperChar(mask[m]) == UpperChar(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  // At the end of the name, stars match nothing and so do question marks.
  while (m < mask.size() && (mask[m] == '*' || mask[m] == '?')) ++m;
  return m == mask.size();
}

}  // namespace ostrabel
