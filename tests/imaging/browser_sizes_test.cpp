// Every picture of tests/fixtures/browser-sizes.txt measured as the table says: the size Chromium
// shows, or "not supported file type" where it shows none, or the deviation the table names.
// scripts/browser-sizes-check holds the table's SHOWN column to Chromium itself.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/byte_source.h"
#include "common/errors.h"
#include "imaging/avif_reader.h"
#include "imaging/ico_reader.h"
#include "imaging/jxl_reader.h"
#include "imaging/svg_reader.h"
#include "imaging/webp_reader.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

struct Row {
  std::string name;
  std::string shown;
  std::string tool;  // as the tool should give it
};

std::vector<Row> Table() {
  std::ifstream in(test::FixturePath("browser-sizes.txt"));
  std::vector<Row> rows;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    Row row;
    if (!(fields >> row.name >> row.shown)) continue;
    if (!(fields >> row.tool)) {
      row.tool = row.shown == "none" || row.shown == "container" ? "-" : row.shown;
    }
    rows.push_back(row);
  }
  return rows;
}

std::string Text(const std::optional<PictureSize>& size) {
  if (!size) return "-";
  return std::to_string(size->Width) + "x" + std::to_string(size->Height);
}

// What the tool gives for a fixture.
std::string Measure(const std::string& name) {
  const std::string bytes = test::Fixture(name);
  MemoryByteSource source(bytes);
  const std::string folder = name.substr(0, name.find('/'));
  try {
    if (folder == "webp") return Text(ReadWebpSize(source));
    if (folder == "avif") return Text(ReadAvifSize(source));
    if (folder == "jxl") return Text(ReadJxlSize(source));
    if (folder == "ico") return Text(ReadIcoSize(source));
    if (folder == "svg") {
      const bool svgName = name.size() > 4 && (name.substr(name.size() - 4) == ".svg" ||
                                               name.substr(name.size() - 4) == ".SVG");
      return svgName ? Text(ReadSvgSize(source)) : "-";
    }
  } catch (const Failure& failure) {
    return failure.Kind();
  }
  return "not yet";
}

TEST(BrowserSizesTest, EveryPictureMeasuresAsTheTableSays) {
  const std::vector<Row> rows = Table();
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    const std::string got = Measure(row.name);
    if (got == "not yet") continue;
    EXPECT_EQ(got, row.tool) << row.name << " (Chromium shows " << row.shown << ")";
  }
}

}  // namespace
}  // namespace ostrabel
