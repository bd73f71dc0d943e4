// Every picture of tests/fixtures/browser-sizes.txt measured as the table says: the size Chromium
// shows, or "not supported file type" where it shows none, or the deviation the table names.
// scripts/browser-sizes-check holds the table's SHOWN column to Chromium itself.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/output.h"
#include "common/pixels_per_inch.h"
#include "common/report.h"
#include "imaging/probe.h"
#include "support/memory_file_system.h"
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

// What the tool gives for a fixture, probed under its own name as a run probes it.
std::string Measure(const std::string& name) {
  const std::string file = name.substr(name.rfind('/') + 1);
  test::MemoryFileSystem files;
  files.AddFile(file, test::Fixture(name));
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  try {
    const std::optional<PictureSize> size = measure.ProbeImageSize(file);
    if (!size) return "-";
    return std::to_string(size->Width) + "x" + std::to_string(size->Height);
  } catch (const Failure& failure) {
    return failure.Kind();
  }
}

TEST(BrowserSizesTest, EveryPictureMeasuresAsTheTableSays) {
  const std::vector<Row> rows = Table();
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    EXPECT_EQ(Measure(row.name), row.tool) << row.name << " (Chromium shows " << row.shown << ")";
  }
}

}  // namespace
}  // namespace ostrabel
