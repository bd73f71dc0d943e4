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

}  // namespace
}  // namespace ostrabel
