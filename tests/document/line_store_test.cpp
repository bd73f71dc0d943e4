// The line store: a page's bytes and back, every byte but the edited tags as read (line ends of
// every kind, no end added after the last line, the SUB tail), in memory and through an opened
// document, the save's pieces, and a failed or refused save.
#include "document/line_store.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "support/document_text.h"
#include "support/memory_file_system.h"

namespace ostrabel {
namespace {

using test::MemoryFileSystem;
const std::string NUL(1, '\0');
const std::string SUB(1, '\x1A');

// A page's bytes, and what a save writes once every "tag" of its text ("<t" up to the next '>',
// line ends inside or not) is edited to "<T>": every other byte as it was read, line ends of every
// kind included, no line end added at the end, the tail from the first SUB on as it is.
struct StoreCase {
  std::string before;
  std::string after;
};

const std::vector<StoreCase>& StoreCases() {
  static const std::string longLine = "<t x>" + std::string(100000, ' ');
  static const std::vector<StoreCase> cases = {
      {"", ""},
      {"a", "a"},
      {"a\r\n", "a\r\n"},
      {"a\r", "a\r"},
      {"a\nb\n", "a\nb\n"},
      {"a\n\rb", "a\n\rb"},
      {"a\r\r\nb", "a\r\r\nb"},
      {"a" + NUL + "b\r\n", "a" + NUL + "b\r\n"},
      // A page with no tag is not written.
      {"<p>nothing\n</p>\n", "<p>nothing\n</p>\n"},
      // LF, lone CR, CR LF and mixed lines keep their ends around an edited tag.
      {"x\n<t a>\ny\n", "x\n<T>\ny\n"},
      {"x\r<t a>\ry\r", "x\r<T>\ry\r"},
      {"x\r\n<t a>\r\ny\r\n", "x\r\n<T>\r\ny\r\n"},
      {"x\n<t a>\ry\r\n<t b>", "x\n<T>\ry\r\n<T>"},
      // No line end is added after the last line.
      {"<t a>", "<T>"},
      {"x\n<t a>", "x\n<T>"},
      // A tag over lines: its line ends go with it.
      {"<t\r\na>\r\n", "<T>\r\n"},
      {"<t\ra\nb\r\nc>x", "<T>x"},
      // The text ends at SUB: the tail, tags and line ends in it, is kept as it is.
      {"<t a>" + SUB + "<t b>\r\nd", "<T>" + SUB + "<t b>\r\nd"},
      {"a\r\n" + SUB + "tail", "a\r\n" + SUB + "tail"},
      {"a\r" + SUB, "a\r" + SUB},
      {SUB + "<t x>", SUB + "<t x>"},
      {longLine + "\r\n<t y>", "<T>" + std::string(100000, ' ') + "\r\n<T>"},
  };
  return cases;
}

// Edits every "<t ...>" of the document's text to "<T>".
void EditTags(Document& document) {
  const std::string_view text = TextOf(document);
  for (size_t at = text.find("<t"); at != std::string_view::npos; at = text.find("<t", at)) {
    const size_t end = text.find('>', at);
    if (end == std::string_view::npos) break;
    AddEdit(document, at, end + 1 - at, "<T>");
    at = end + 1;
  }
}

TEST(SplitText, EveryByteButTheEditedTagsIsSavedAsRead) {
  for (const StoreCase& c : StoreCases()) {
    Document document;
    SplitText("left over", document);
    AddEdit(document, 0, 9, "changed");
    SplitText(c.before, document);
    EXPECT_FALSE(document.Changed) << testing::PrintToString(c.before);
    EXPECT_EQ(test::SavedText(document), c.before) << testing::PrintToString(c.before);
    EXPECT_EQ(std::string(TextOf(document)) + std::string(TailOf(document)), c.before);
    EditTags(document);
    EXPECT_EQ(test::SavedText(document), c.after) << testing::PrintToString(c.before);
    EXPECT_EQ(document.SavedBytes, c.after.size()) << testing::PrintToString(c.before);
    // Only a document whose bytes would change is written.
    EXPECT_EQ(document.Changed, c.after != c.before) << testing::PrintToString(c.before);
  }
}

// The same cases through an opened document: what the file system hands over is loaded, and the
// save writes the edited bytes, in pieces, only where they differ.
TEST(LineStoreFile, LoadAndSaveGiveTheEditedBytes) {
  for (const StoreCase& c : StoreCases()) {
    MemoryFileSystem files;
    files.AddFile("page.html", c.before);
    const auto file = files.OpenDocument("page.html");
    Document document;
    SplitText("left over", document);
    LoadDocument(*file, document);
    EditTags(document);
    SaveDocument(*file, document);
    EXPECT_EQ(files.Bytes("page.html"), c.after) << testing::PrintToString(c.before);
    // Bytes that stay as they were are not written again.
    EXPECT_EQ(files.documentReplaces, c.after == c.before ? 0 : 1)
        << testing::PrintToString(c.before);
    // Saving leaves the document as it was.
    EXPECT_EQ(test::SavedText(document), c.after) << testing::PrintToString(c.before);
  }
}

// The save's pieces: short stretches between edits gathered into pieces of at most 64 KiB, a
// longer stretch of read bytes handed out whole, uncopied; together they are the edited bytes,
// also when read again.
TEST(DocumentContent, PiecesAreBoundedAndLongStretchesUncopied) {
  const std::string longStretch(200000, 'y');
  std::string before;
  std::string expected;
  for (int i = 0; i < 30000; ++i) {
    before += "line " + std::to_string(i) + " <t>\r";
    expected += "line " + std::to_string(i) + " <T>\r";
  }
  before += longStretch + "\n" + "last";
  expected += longStretch + "\n" + "last";
  Document document;
  SplitText(before, document);
  EditTags(document);
  DocumentContent content(document);
  EXPECT_EQ(content.Size(), expected.size());
  for (int pass = 0; pass < 2; ++pass) {
    content.Rewind();
    std::string joined;
    bool longStretchWhole = false;
    for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
      if (piece.size() > (64 << 10)) {
        EXPECT_EQ(piece.data(), document.Bytes.data() + before.rfind("<t>") + 3) << "copied";
        longStretchWhole = true;
      }
      joined.append(piece);
    }
    EXPECT_TRUE(longStretchWhole);
    EXPECT_TRUE(joined == expected) << "pass " << pass;
  }
}

TEST(LineStoreFile, FailedSaveLeavesTheDocumentAsItWas) {
  MemoryFileSystem files;
  files.AddFile("page.html", "old");
  files.replaceFailures["page.html"] = 112;
  const auto file = files.OpenDocument("page.html");
  Document document;
  SplitText("only line\x1Atail", document);
  AddEdit(document, 0, 9, "new line");
  EXPECT_THROW(SaveDocument(*file, document), EInOutError);
  EXPECT_EQ(test::SavedText(document), "new line\x1Atail");
  EXPECT_EQ(TailOf(document), "\x1Atail");
  EXPECT_EQ(files.Bytes("page.html"), "old");
}

// The save hands the file system the bytes as read, so the file system can tell another
// writer's change that sizes and times would not show.
TEST(LineStoreFile, ADocumentChangedSinceItWasReadKeepsTheOtherWritersBytes) {
  MemoryFileSystem files;
  files.AddFile("page.html", "old line");
  const auto file = files.OpenDocument("page.html");
  Document document;
  LoadDocument(*file, document);
  AddEdit(document, 0, 3, "new");
  files.AddFile("page.html", "ola line");
  try {
    SaveDocument(*file, document);
    FAIL() << "saved over another writer's change";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.Code(), 32);
  }
  EXPECT_EQ(files.Bytes("page.html"), "ola line");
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
