// The console's buffering rule, through a sink that records every write it is handed.
#include "common/buffered_output.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace ostrabel {
namespace {

class RecordingSink final : public OutputSink {
 public:
  void Emit(std::string_view bytes) override {
    if (failNext) {
      failNext = false;
      throw std::runtime_error("write failed");
    }
    writes.emplace_back(bytes);
  }
  std::vector<std::string> writes;
  bool failNext = false;
};

TEST(BufferedOutput, ATerminalGetsEveryPieceAtOnce) {
  RecordingSink sink;
  BufferedOutput output(sink, true);
  output.Write("ab");
  output.Line("c");
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"ab", "c\r\n"}));
  output.Flush();
  EXPECT_EQ(sink.writes.size(), 2u);
}

TEST(BufferedOutput, FilesAndPipesGetBlocksOf128Bytes) {
  RecordingSink sink;
  BufferedOutput output(sink, false);
  output.Write(std::string(100, 'a'));
  EXPECT_TRUE(sink.writes.empty());
  output.Write(std::string(200, 'b'));
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[0], std::string(100, 'a') + std::string(28, 'b'));
  EXPECT_EQ(sink.writes[1], std::string(128, 'b'));
  output.Flush();
  ASSERT_EQ(sink.writes.size(), 3u);
  EXPECT_EQ(sink.writes[2], std::string(44, 'b'));
  output.Flush();  // nothing left: no empty write
  EXPECT_EQ(sink.writes.size(), 3u);
}

TEST(BufferedOutput, AFailedBlockIsNotWrittenAgainByTheFlush) {
  RecordingSink sink;
  BufferedOutput output(sink, false);
  sink.failNext = true;
  EXPECT_THROW(output.Write(std::string(130, 'x')), std::runtime_error);
  output.Flush();
  EXPECT_EQ(sink.writes, std::vector<std::string>{});
}

// What a terminal is shown of a name: C0, DEL and C1 controls as one '?' each, every other
// character as it is. UTF-8 terminals: a C1 control is U+0080 to U+009F, and a lone byte 0x80 to
// 0x9F outside any character counts as one (an 8-bit terminal reads it so).
TEST(ShownOnTerminal, ControlsBecomeQuestionMarksAndCharactersStay) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "index.html", "index.html"},
      {"C0 controls, ESC sequences", "a\x1b[2J\tb\x07\r\n", "a?[2J?b???"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a?b?"},
      {"C1 in UTF-8: CSI, NEL, the first and the last",
       "\xC2\x9B"
       "31m\xC2\x85\xC2\x80\xC2\x9F",
       "?31m???"},
      {"lone C1 bytes",
       "\x9B"
       "31m\x90\x80",
       "?31m??"},
      {"letters beyond ASCII stay", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\xA0",
       "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\xA0"},
      {"a character cut short leaves its lone continuation", "\xE2\x82", "\xE2?"},
      {"an overlong form is no character", "\xC0\x9B\xE0\x82\x9B", "\xC0?\xE0??"},
      {"Latin-1 letters outside UTF-8 stay", "caf\xE9 \xFC", "caf\xE9 \xFC"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(ShownOnTerminal(row.text, TerminalCharset{}), row.shown) << row.what;
  }
  // A console with a code page of its own: only the bytes it makes C1 controls.
  TerminalCharset windows1252;
  windows1252.Utf8 = false;
  windows1252.HighControls.set(0x81 - 0x80);
  EXPECT_EQ(ShownOnTerminal("\x80\x81\xFC\x1b\x7f", windows1252), "\x80?\xFC??");
}

TEST(BufferedOutput, NamesAreFilteredOnATerminalOnly) {
  RecordingSink terminalSink, pipeSink;
  BufferedOutput terminal(terminalSink, true), pipe(pipeSink, false);
  const std::string name = "\x1b]0;x\x07\xC2\x9B.gif";
  for (BufferedOutput* output : {&terminal, &pipe}) output->NameLine("  " + name + " not found");
  pipe.Flush();
  EXPECT_EQ(terminalSink.writes, std::vector<std::string>{"  ?]0;x??.gif not found\r\n"});
  EXPECT_EQ(pipeSink.writes, std::vector<std::string>{"  " + name + " not found\r\n"});
  EXPECT_EQ(terminal.Shown(name), "?]0;x??.gif");
  EXPECT_EQ(pipe.Shown(name), name);
}

TEST(BufferedOutput, AnOutputToldToHandOnAtOnceFailsAtItsFirstLine) {
  RecordingSink sink;
  BufferedOutput output(sink, false, TerminalCharset{}, true);
  sink.failNext = true;
  EXPECT_THROW(output.Line("the banner"), std::runtime_error);
  output.Line("\x1b");
  // Not a terminal: names keep their bytes.
  EXPECT_EQ(sink.writes, std::vector<std::string>{"\x1b\r\n"});
}

}  // namespace
}  // namespace ostrabel
