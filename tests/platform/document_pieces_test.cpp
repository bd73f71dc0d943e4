// A document saved in pieces on a real folder: the file holds exactly the new bytes, whether the
// new file is renamed over it or (for a document with a second name) it is written in place, and
// also where the new content is shorter than the old.
#include <gtest/gtest.h>
#include <unistd.h>

#include "document/line_store.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::ChangeDirectory;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TEST(DocumentPieces, SavedBytesAreTheNewContentOnEitherWayOfWriting) {
  // Many short lines with lone CRs (kept as they are), a line longer than a piece, and a tail.
  const std::string longLine(300000, 'y');
  std::string before, shortLines;
  for (int i = 0; i < 40000; ++i) {
    shortLines.append("a").append(std::to_string(i)).append("\r");
  }
  before = shortLines + "<img>\r\n" + longLine + "\r\nend\x1Atail";
  struct Case {
    bool secondName;   // written in place, since a new file would drop the other name
    bool shortenLong;  // the long line replaced by a short one: the file shrinks
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    TempDir dir;
    ChangeDirectory cd(dir.Path());
    WriteFileBytes("page.htm", before);
    if (c.secondName) {
      ASSERT_EQ(link("page.htm", "other.htm"), 0);
    }
    const auto files = MakeSystemFileSystem();
    const auto file = files->OpenDocument("page.htm");
    Document document;
    LoadDocument(*file, document);
    AddEdit(document, shortLines.size(), 5, "<IMG src=\"x\">");
    const std::string newLong = c.shortenLong ? "z" : longLine + "z";
    AddEdit(document, shortLines.size() + 7, longLine.size(), newLong);
    SaveDocument(*file, document);
    const std::string expected = shortLines + "<IMG src=\"x\">\r\n" + newLong + "\r\nend\x1Atail";
    const std::string what = std::string(c.secondName ? "in place" : "renamed") +
                             (c.shortenLong ? ", shorter" : ", longer");
    EXPECT_TRUE(ReadFileBytes("page.htm") == expected) << what;
    if (c.secondName) {
      EXPECT_TRUE(ReadFileBytes("other.htm") == expected) << what;
    }
  }
}

}  // namespace
}  // namespace ostrabel
