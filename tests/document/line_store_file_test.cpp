// LoadDocument and SaveDocument give the same lines and bytes as SplitText and JoinText, also on
// the path that keeps a one-line document in the buffer it was read into.
#include <gtest/gtest.h>

#include "document/line_store.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TEST(LineStoreFile, LoadAndSaveAgreeWithSplitAndJoin) {
  const std::string SUB(1, '\x1A');
  const std::string cases[] = {
      "",
      "a",
      "a\r\n",
      "a\r",
      "\r\n",
      "\r",
      "a\r\n\r\n",
      "a\r\nb",
      "a\nb\n",
      "a\n\rb",
      "a" + SUB + "tail\r\n",
      "a\r\n" + SUB + "tail",
      "a\r" + SUB,
      SUB + "x",
      "<img src=x.gif>" + std::string(100000, ' ') + "\r\n",
  };
  TempDir dir;
  const std::string path = dir / "page.html";
  for (const auto& before : cases) {
    const DocumentText expected = SplitText(before);
    WriteFileBytes(path, before);
    RunState state;
    state.Lines = {"left over"};
    LoadDocument(path, state);
    EXPECT_EQ(state.Lines, expected.lines) << testing::PrintToString(before);
    EXPECT_EQ(state.TextTail, expected.tail) << testing::PrintToString(before);

    SaveDocument(path, state);
    EXPECT_EQ(ReadFileBytes(path), JoinText(expected.lines, expected.tail))
        << testing::PrintToString(before);
    // Saving leaves the lines as they were.
    EXPECT_EQ(state.Lines, expected.lines) << testing::PrintToString(before);
    EXPECT_EQ(state.TextTail, expected.tail) << testing::PrintToString(before);
  }
}

TEST(LineStoreFile, FailedSaveOfOneLineLeavesTheLineAsItWas) {
  TempDir dir;
  RunState state;
  state.Lines = {"only line"};
  state.TextTail = "\x1Atail";
  // A folder that does not exist: the save fails.
  EXPECT_ANY_THROW(SaveDocument(dir / "missing/page.html", state));
  EXPECT_EQ(state.Lines, std::vector<std::string>{"only line"});
  EXPECT_EQ(state.TextTail, "\x1Atail");
}

}  // namespace
}  // namespace ostrabel
