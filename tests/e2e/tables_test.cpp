// The tag-rewriting table run end to end: real picture files, the real binary, the options given
// on the command line, and the probe lines and kB figure it prints. One document per group, one
// line per row.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/e2e_support.h"
#include "support/retag_cases.h"

namespace ostrabel::test {
namespace {

class Tables : public testing::TestWithParam<RetagGroup> {};

TEST_P(Tables, RewriteTheDocumentAndReportItsPictures) {
  const RetagGroup& group = GetParam();
  TempDir dir;
  for (const TablePicture& picture : TablePictures()) {
    std::filesystem::create_directories(std::filesystem::path(dir / picture.name).parent_path());
    WriteFileBytes(dir / picture.name, picture.bytes);
  }
  std::string page, expectedPage, probeLines;
  for (const RetagRow& row : group.rows) {
    page += row.before + "\r\n";
    expectedPage += row.after + "\r\n";
    probeLines += row.probeLines;
  }
  WriteFileBytes(dir / "table.htm", page);
  RunResult result = RunOstrabel(dir.Path(), group.options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " table.htm\r\n" + probeLines + Report(group.kbFigure));
  // Line by line, so a failure names the row.
  const std::string rewritten = ReadFileBytes(dir / "table.htm");
  size_t at = 0;
  for (const RetagRow& row : group.rows) {
    const size_t end = rewritten.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "the document ends before the row " << row.before;
    EXPECT_EQ(rewritten.substr(at, end - at), row.after) << "row " << row.before;
    at = end + 2;
  }
  EXPECT_EQ(rewritten, expectedPage);
}

INSTANTIATE_TEST_SUITE_P(Retag, Tables, testing::ValuesIn(RetagGroups()),
                         [](const testing::TestParamInfo<RetagGroup>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace ostrabel::test
