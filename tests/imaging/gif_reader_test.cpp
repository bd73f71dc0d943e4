// The GIF reader's walk to the first image descriptor on blocks built by hand. What Chromium
// shows for real files is held by browser_sizes_test.
#include "imaging/gif_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/picture_builders.h"

namespace ostrabel {
namespace {

using test::LittleEndian16;

std::string Screen(uint16_t width, uint16_t height, char flags = '\0') {
  std::string screen = "GIF89a";
  screen.append(LittleEndian16(width)).append(LittleEndian16(height));
  screen.push_back(flags);
  return screen.append(2, '\0');
}

std::string Descriptor(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  std::string descriptor = ",";
  for (uint16_t field : {x, y, width, height}) descriptor.append(LittleEndian16(field));
  return descriptor.append(1, '\0');
}

std::optional<PictureSize> Read(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return ReadGifSize(source);
}

TEST(GifReaderTest, TheFirstFrameGrowsTheScreen) {
  EXPECT_EQ(Read(Screen(40, 20) + Descriptor(0, 0, 40, 20)), (PictureSize{40, 20}));
  EXPECT_EQ(Read(Screen(40, 20) + Descriptor(30, 0, 20, 30)), (PictureSize{50, 30}));
  EXPECT_EQ(Read(Screen(0, 0) + Descriptor(0, 0, 1, 1)), (PictureSize{1, 1}));
  EXPECT_EQ(Read(Screen(0, 0) + ";"), std::nullopt);
  EXPECT_EQ(Read(Screen(40, 20) + ";"), (PictureSize{40, 20}));
  // A global colour table of 2^(n+1) entries is stepped over, and must be there.
  const std::string table(3 * 8, '\x11');
  EXPECT_EQ(Read(Screen(40, 20, '\x82') + table + Descriptor(0, 0, 4, 2)), (PictureSize{40, 20}));
  EXPECT_EQ(Read(Screen(40, 20, '\x82') + table.substr(1)), std::nullopt);
  // Extensions before the frame, sub-block by sub-block; a file that ends inside one.
  const std::string comment =
      "!\xFE\x03"
      "abc"
      "\x05"
      "defgh" +
      std::string(1, '\0');
  EXPECT_EQ(Read(Screen(40, 20) + comment + comment + Descriptor(0, 0, 60, 10)),
            (PictureSize{60, 20}));
  EXPECT_EQ(Read(Screen(40, 20) + comment.substr(0, 6)), std::nullopt);
  EXPECT_EQ(Read(Screen(40, 20) + Descriptor(0, 0, 40, 20).substr(0, 9)), std::nullopt);
}

TEST(GifReaderTest, ALongRunOfExtensionsEndsAtTheBound) {
  // 32 MiB of 255-byte sub-blocks: the walk moves on and stops where reading stops.
  const std::string head = Screen(40, 20) + "!\x01";
  test::HeadThenZerosSource endless(head + std::string(1, '\xFF'), int64_t{32} << 20);
  // Zeros after the first sub-block end the extension; then a zero block introducer ends the
  // file as a trailer would.
  EXPECT_EQ(ReadGifSize(endless), (PictureSize{40, 20}));
  std::string blocks = head;
  for (int i = 0; i < 70000; ++i) blocks.append(1, '\xFF').append(255, 'x');
  MemoryByteSource memory(blocks);
  test::CountingSource counted(memory);
  EXPECT_EQ(ReadGifSize(counted), std::nullopt);
  EXPECT_LE(counted.furthestEnd, int64_t{16} << 20);
}

}  // namespace
}  // namespace ostrabel
