// Every picture of tests/fixtures/browser-sizes.txt measured as the table says: the size Chromium
// shows, or "not supported file type" where it shows none, or the deviation the table names.
// scripts/browser-sizes-check holds the table's SHOWN column to Chromium itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "common/output.h"
#include "common/pixels_per_inch.h"
#include "common/report.h"
#include "imaging/probe.h"
#include "support/browser_sizes.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

// What the tool gives for a fixture, probed under its own name as a run probes it.
std::string Measure(const std::string& name) {
  const std::string file = name.substr(name.rfind('/') + 1);
  test::MemoryFileSystem files;
  files.AddFile(file, test::Fixture(name));
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  try {
    const std::optional<PictureSize> size = measure.ProbeImageSize({file, file});
    if (!size) return "-";
    return std::to_string(size->Width) + "x" + std::to_string(size->Height);
  } catch (const Failure& failure) {
    return failure.Kind();
  }
}

TEST(BrowserSizesTest, EveryPictureMeasuresAsTheTableSays) {
  const std::vector<test::BrowserSizeRow> rows = test::BrowserSizesTable();
  ASSERT_FALSE(rows.empty());
  for (const test::BrowserSizeRow& row : rows) {
    EXPECT_EQ(Measure(row.Name), row.Tool) << row.Name << " (Chromium shows " << row.Shown << ")";
  }
}

}  // namespace
}  // namespace ostrabel
