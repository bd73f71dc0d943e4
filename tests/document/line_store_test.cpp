// The line store: bytes into lines and back, in memory and through an opened document, the save's
// pieces, and a failed or refused save.
#include "document/line_store.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "support/document_text.h"
#include "support/memory_file_system.h"

namespace ostrabel {
namespace {

using Lines = std::vector<std::string>;
using test::LinesOf;
using test::MemoryFileSystem;
const std::string NUL(1, '\0');
const std::string SUB(1, '\x1A');

struct LineCase {
  std::string before;
  Lines lines;
  std::string after;
};

const std::vector<LineCase>& LineCases() {
  static const std::string longLine = "<img src=x.gif>" + std::string(100000, ' ');
  static const std::vector<LineCase> cases = {
      {"", {}, ""},
      {"a", {"a"}, "a\r\n"},
      {"a\r\n", {"a"}, "a\r\n"},
      {"a\r", {"a"}, "a\r\n"},
      {"\r\n", {""}, "\r\n"},
      {"\r", {""}, "\r\n"},
      {"a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
      {"a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"a\rb\r", {"a", "b"}, "a\r\nb\r\n"},
      {"a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
      {"a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
      {"a\nb\n", {"a\nb\n"}, "a\nb\n\r\n"},
      {"a\n\rb", {"a\n", "b"}, "a\n\r\nb\r\n"},
      {"a" + NUL + "b\r\n", {"a" + NUL + "b"}, "a" + NUL + "b\r\n"},
      // The text ends at SUB; what follows it is kept after the last line.
      {"a\r\nb" + SUB + "c\r\nd", {"a", "b"}, "a\r\nb\r\n" + SUB + "c\r\nd"},
      {"a" + SUB + "tail\r\n", {"a"}, "a\r\n" + SUB + "tail\r\n"},
      {"a\r\n" + SUB + "tail", {"a"}, "a\r\n" + SUB + "tail"},
      {"a\r" + SUB, {"a"}, "a\r\n" + SUB},
      {SUB + "x", {}, SUB + "x"},
      {longLine + "\r\n", {longLine}, longLine + "\r\n"},
  };
  return cases;
}

TEST(SplitText, LineEndsAndTheRewrittenBytes) {
  for (const LineCase& c : LineCases()) {
    Document document;
    SplitText("left over", document);
    AddEdit(document, 0, 9, "changed");
    SplitText(c.before, document);
    EXPECT_EQ(LinesOf(document), c.lines) << testing::PrintToString(c.before);
    EXPECT_EQ(test::SavedText(document), c.after) << testing::PrintToString(c.before);
    EXPECT_EQ(document.SavedBytes, c.after.size()) << testing::PrintToString(c.before);
    // Only a document whose bytes would change is written.
    EXPECT_EQ(document.Changed, c.after != c.before) << testing::PrintToString(c.before);
  }
}

// The same cases through an opened document: what the file system hands over is loaded, and the
// save writes the rewritten bytes, in pieces, only where they differ.
TEST(LineStoreFile, LoadAndSaveGiveTheRewrittenBytes) {
  for (const LineCase& c : LineCases()) {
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

TEST(SplitText, LongLinesStayWhole) {
  const std::string line(100000, 'x');
  Document document;
  SplitText(line + "\r\n" + line, document);
  EXPECT_EQ(LinesOf(document), (Lines{line, line}));
}

TEST(SplitText, JoinedTextSplitsIntoTheSameLines) {
  const std::string before = "x\ry\n\r\n\r" + NUL + "\n\rz";
  Document first, second;
  SplitText(before, first);
  SplitText(test::SavedText(first), second);
  EXPECT_EQ(LinesOf(first), LinesOf(second));
}

// The save's pieces: short lines gathered into pieces of at most 64 KiB, a longer line handed out
// whole from the read bytes, uncopied; together they are the joined lines, also when read again.
TEST(DocumentContent, PiecesAreBoundedAndLongLinesUncopied) {
  const std::string longLine(200000, 'y');
  std::string before;
  std::string expected;
  for (int i = 0; i < 30000; ++i) {
    before += "line " + std::to_string(i) + "\r";
    expected += "line " + std::to_string(i) + "\r\n";
  }
  before += longLine + "\r\n" + "last";
  expected += longLine + "\r\n" + "last\r\n";
  Document document;
  SplitText(before, document);
  DocumentContent content(document);
  EXPECT_EQ(content.Size(), expected.size());
  for (int pass = 0; pass < 2; ++pass) {
    content.Rewind();
    std::string joined;
    bool longLineWhole = false;
    for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
      if (piece.size() > (64 << 10)) {
        EXPECT_EQ(piece.data(), document.Bytes.data() + before.find('y')) << "copied";
        longLineWhole = true;
      }
      joined.append(piece);
    }
    EXPECT_TRUE(longLineWhole);
    EXPECT_TRUE(joined == expected) << "pass " << pass;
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
  EXPECT_EQ(test::SavedText(document), "new line\r\n\x1Atail");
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
