// Names on the console: a terminal shows their control characters as '?', so a file or picture
// name cannot send escape sequences to it; files and pipes get every byte as it is.
#include <gtest/gtest.h>

#include <string>

#include "common/buffered_output.h"

namespace ostrabel {
namespace {

class CollectingSink final : public OutputSink {
 public:
  void Emit(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

TEST(ConsoleNames, OnlyATerminalSeesControlCharactersAsQuestionMarks) {
  const std::string name = std::string(" a\x1b[2Jb\x7f\x01\tc\n\xc3\xa4 ");
  for (const bool terminal : {true, false}) {
    CollectingSink sink;
    BufferedOutput output(sink, terminal);
    output.NameLine(name);
    output.Line("  ===================");
    output.Flush();
    // The line end is the tool's own and stays; bytes of 128 and above are no control bytes.
    const std::string shown = terminal ? " a?[2Jb???c?\xc3\xa4 " : name;
    EXPECT_EQ(sink.text, shown + "\r\n  ===================\r\n") << "terminal " << terminal;
  }
}

}  // namespace
}  // namespace ostrabel
