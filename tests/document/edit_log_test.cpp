// Edits beyond the memory bound go to a spill file and come back in order, byte for byte, for
// every save of the document; without a spill file they stay in memory, with the same result.
#include <gtest/gtest.h>

#include <string>

#include "document/line_store.h"
#include "support/document_text.h"
#include "support/memory_file_system.h"

namespace ostrabel {
namespace {

using test::MemoryFileSystem;

TEST(EditLog, EditsComeBackInOrderWhetherHeldOrSpilled) {
  struct Case {
    const char* what;
    size_t bound;
    bool spillAllowed;
    size_t lines;
    size_t longText;  // the bytes of one edit's text in the middle line, 0 for none
    int spillOpens;
  } cases[] = {
      {"within the bound: nothing spilled", 4096, true, 20, 0, 0},
      {"over the bound: spilled, read through a small window", 64, true, 300, 0, 1},
      {"one edit longer than the bound and the window", 64, true, 30, 5000, 1},
      {"one long edit alone, the rest held", 4096, true, 5, 9000, 1},
      {"no spill file to be had: all held", 64, false, 300, 5000, 0},
  };
  for (const Case& c : cases) {
    // Each line holds a tag that is edited in two places (one edit takes bytes out, one grows
    // the tag) and a lone CR as line end, which the save keeps.
    std::string page, expected;
    for (size_t i = 0; i < c.lines; ++i) {
      const std::string n = std::to_string(i);
      page += "line " + n + " <img src=p" + n + ".gif>\r";
      const std::string grown = i == c.lines / 2 && c.longText > 0 ? std::string(c.longText, 'L')
                                                                   : "src=\"p" + n + ".gif\"";
      expected += "line " + n + " <IMG " + grown + ">\r";
    }
    MemoryFileSystem files;
    files.spillAllowed = c.spillAllowed;
    files.AddFile("page.html", page);
    const auto file = files.OpenDocument("page.html");
    Document document;
    LoadDocument(*file, document);
    document.Edits.Clear([&file] { return file->OpenSpill(); }, c.bound);
    const std::string_view text = TextOf(document);
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
      end = text.find('\r', start);
      const std::string_view line = text.substr(start, end - start);
      const size_t tag = line.find('<') + 1;
      const std::string n = std::string(line.substr(5, line.find(' ', 5) - 5));
      AddEdit(document, start + tag, 3, "IMG");
      const std::string grown = std::stoul(n) == c.lines / 2 && c.longText > 0
                                    ? std::string(c.longText, 'L')
                                    : "src=\"p" + n + ".gif\"";
      AddEdit(document, start + tag + 4, line.size() - tag - 5, grown);
    }
    // The memory file system reads the content twice, as a save that starts over does.
    SaveDocument(*file, document);
    EXPECT_EQ(files.Bytes("page.html"), expected) << c.what;
    EXPECT_EQ(files.spillOpens, c.spillOpens) << c.what;
    EXPECT_EQ(document.SavedBytes, expected.size()) << c.what;
    // A second save of the same document in hand gives the same bytes again.
    EXPECT_EQ(test::SavedText(document), expected) << c.what;
  }
}

}  // namespace
}  // namespace ostrabel
