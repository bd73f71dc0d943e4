// The table of test pictures and the sizes Chromium shows for them (fixtures/browser-sizes.txt),
// read once for the unit and end-to-end tests that hold the tool to it.
#pragma once

#include <string>
#include <vector>

namespace ostrabel::test {

struct BrowserSizeRow {
  std::string Name;   // below tests/fixtures, e.g. "webp/lossy_40x20.webp"
  std::string Shown;  // "40x20", "none" or "container"
  std::string Tool;   // "40x20", "-" for not supported, or a failure's kind
};

std::vector<BrowserSizeRow> BrowserSizesTable();

}  // namespace ostrabel::test
