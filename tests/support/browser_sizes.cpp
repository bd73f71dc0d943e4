/*
 * Reads the fixture table line by line as whitespace-separated fields, ignoring text after '#'.
 */
#include "support/browser_sizes.h"

#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace ostrabel::test {

std::vector<BrowserSizeRow> BrowserSizesTable() {
  std::ifstream in(FixturePath("browser-sizes.txt"));
  std::vector<BrowserSizeRow> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line.substr(0, line.find('#')));
    BrowserSizeRow row;
    // A line without both a name and a shown size is skipped.
    if (!(fields >> row.Name >> row.Shown)) continue;
    if (!(fields >> row.Tool)) {
      // With no third field, none and container rows expect "-", others the shown size.
      row.Tool = row.Shown == "none" || row.Shown == "container" ? "-" : row.Shown;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace ostrabel::test
