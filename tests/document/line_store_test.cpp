#include "document/line_store.h"

#include <gtest/gtest.h>

namespace ostrabel {
namespace {

using Lines = std::vector<std::string>;
const std::string NUL(1, '\0');
const std::string SUB(1, '\x1A');

TEST(SplitText, LineEndsAndTheRewrittenBytes) {
  struct Case {
    std::string before;
    Lines lines;
    std::string after;
  } cases[] = {
      {"", {}, ""},
      {"a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
      {"a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"a\rb\r", {"a", "b"}, "a\r\nb\r\n"},
      {"\r\n", {""}, "\r\n"},
      {"a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
      {"a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
      {"a\nb\n", {"a\nb\n"}, "a\nb\n\r\n"},
      {"a\n\rb", {"a\n", "b"}, "a\n\r\nb\r\n"},
      {"a" + NUL + "b\r\n", {"a" + NUL + "b"}, "a" + NUL + "b\r\n"},
      // The text ends at SUB; what follows it is kept after the last line.
      {"a\r\nb" + SUB + "c\r\nd", {"a", "b"}, "a\r\nb\r\n" + SUB + "c\r\nd"},
      {SUB + "x", {}, SUB + "x"},
      {"a\r" + SUB, {"a"}, "a\r\n" + SUB},
  };
  for (const auto& c : cases) {
    Document document;
    SplitText("left over", document);
    AddEdit(document, 0, 9, "changed");
    SplitText(c.before, document);
    EXPECT_EQ(LinesOf(document), c.lines) << testing::PrintToString(c.before);
    EXPECT_EQ(JoinText(document), c.after) << testing::PrintToString(c.before);
    EXPECT_EQ(document.SavedBytes, c.after.size()) << testing::PrintToString(c.before);
    // Only a document whose bytes would change is written.
    EXPECT_EQ(document.Changed, c.after != c.before) << testing::PrintToString(c.before);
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
  SplitText(JoinText(first), second);
  EXPECT_EQ(LinesOf(first), LinesOf(second));
}

// The save's pieces: short lines gathered into pieces of at most 64 KiB, a longer line handed out
// whole from the read bytes, uncopied; together they are the joined lines, also when read again.
TEST(DocumentContent, PiecesAreBoundedAndLongLinesUncopied) {
  const std::string longLine(200000, 'y');
  std::string before;
  Lines lines;
  for (int i = 0; i < 30000; ++i) {
    lines.push_back("line " + std::to_string(i));
    before += lines.back() + "\r";
  }
  lines.push_back(longLine);
  before += longLine + "\r\n" + "last";
  lines.push_back("last");
  Document document;
  SplitText(before, document);
  const std::string expected = JoinText(lines, "");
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

}  // namespace
}  // namespace ostrabel
