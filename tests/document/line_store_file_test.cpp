// LoadDocument and SaveDocument over an opened document: the bytes the file system hands over
// come back as the joined lines, written in pieces, and a failed save leaves the document in hand
// as it was.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "document/line_store.h"
#include "support/memory_file_system.h"

namespace ostrabel {
namespace {

using test::MemoryFileSystem;

TEST(LineStoreFile, LoadAndSaveGiveTheJoinedLines) {
  const std::string SUB(1, '\x1A');
  const std::string longLine = "<img src=x.gif>" + std::string(100000, ' ');
  struct Case {
    std::string before;
    std::vector<std::string> lines;
    std::string after;
  } cases[] = {
      {"", {}, ""},
      {"a", {"a"}, "a\r\n"},
      {"a\r\n", {"a"}, "a\r\n"},
      {"a\r", {"a"}, "a\r\n"},
      {"\r\n", {""}, "\r\n"},
      {"\r", {""}, "\r\n"},
      {"a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
      {"a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"a\nb\n", {"a\nb\n"}, "a\nb\n\r\n"},
      {"a\n\rb", {"a\n", "b"}, "a\n\r\nb\r\n"},
      {"a" + SUB + "tail\r\n", {"a"}, "a\r\n" + SUB + "tail\r\n"},
      {"a\r\n" + SUB + "tail", {"a"}, "a\r\n" + SUB + "tail"},
      {"a\r" + SUB, {"a"}, "a\r\n" + SUB},
      {SUB + "x", {}, SUB + "x"},
      {longLine + "\r\n", {longLine}, longLine + "\r\n"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.AddFile("page.html", c.before);
    const auto file = files.OpenDocument("page.html");
    Document document;
    SplitText("left over", document);
    LoadDocument(*file, document);
    EXPECT_EQ(LinesOf(document), c.lines) << testing::PrintToString(c.before);

    SaveDocument(*file, document);
    EXPECT_EQ(files.Bytes("page.html"), c.after) << testing::PrintToString(c.before);
    // Bytes that stay as they were are not written again.
    EXPECT_EQ(files.documentReplaces, c.after == c.before ? 0 : 1)
        << testing::PrintToString(c.before);
    // Saving leaves the lines as they were.
    EXPECT_EQ(LinesOf(document), c.lines) << testing::PrintToString(c.before);
  }
}

TEST(LineStoreFile, FailedSaveOfOneLineLeavesTheLineAsItWas) {
  MemoryFileSystem files;
  files.AddFile("page.html", "old");
  files.replaceFailures["page.html"] = 112;
  const auto file = files.OpenDocument("page.html");
  Document document;
  SplitText("only line\x1Atail", document);
  AddEdit(document, 0, 9, "new line");
  EXPECT_THROW(SaveDocument(*file, document), EInOutError);
  EXPECT_EQ(LinesOf(document), std::vector<std::string>{"new line"});
  EXPECT_EQ(TailOf(document), "\x1Atail");
  EXPECT_EQ(files.Bytes("page.html"), "old");
}

TEST(LineStoreFile, UnchangedDocumentIsRefusedAsAWriteWouldBe) {
  MemoryFileSystem files;
  files.AddFile("page.html", "done\r\n");
  files.replaceFailures["page.html"] = 5;
  const auto file = files.OpenDocument("page.html");
  Document document;
  LoadDocument(*file, document);
  ASSERT_FALSE(document.Changed);
  EXPECT_THROW(SaveDocument(*file, document), EInOutError);
}

}  // namespace
}  // namespace ostrabel
