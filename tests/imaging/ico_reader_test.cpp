// The ICO/CUR reader on directories built by hand: which entry is the picture, and directories
// that lie. What Chromium shows for real files is held by browser_sizes_test.
#include "imaging/ico_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/picture_builders.h"

namespace ostrabel {
namespace {

using test::LittleEndian16;
using test::LittleEndian32;

struct Entry {
  uint8_t width;
  uint8_t height;
  uint8_t colours = 0;
  uint16_t bits = 32;
  uint32_t offset = 0;  // 0: right after the directory
};

// Builds an ICO/CUR file: a 6-byte header (reserved 0, type, entry count), one 16-byte entry per
// Entry (width, height, colours, a zero byte, planes 1, bits, data size 40, data offset), then 40
// zero bytes.
std::string Directory(uint16_t type, const std::vector<Entry>& entries) {
  std::string out = LittleEndian16(0) + LittleEndian16(type) +
                    LittleEndian16(static_cast<uint16_t>(entries.size()));
  // First byte after the directory, where a zero offset points. For three entries this is 6 + 16 *
  // 3 = 54.
  const uint32_t end = static_cast<uint32_t>(6 + 16 * entries.size());
  for (const Entry& e : entries) {
    out += std::string{static_cast<char>(e.width), static_cast<char>(e.height),
                       static_cast<char>(e.colours), '\0'};
    // Every entry claims 40 bytes of data. The trailing zeros make that claim true for entries
    // that point right after the directory.
    out += LittleEndian16(1) + LittleEndian16(e.bits) + LittleEndian32(40) +
           LittleEndian32(e.offset == 0 ? end : e.offset);
  }
  return out + std::string(40, '\0');
}

std::optional<PictureSize> Read(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return ReadIcoSize(source);
}

// Each case builds a directory and expects either the chosen entry's size or no picture.
TEST(IcoReaderTest, TheEntryChromiumPicks) {
  struct Case {
    std::string name;
    uint16_t type;
    std::vector<Entry> entries;
    std::optional<PictureSize> size;
  } cases[] = {
      {"the largest", 1, {{16, 16}, {48, 48}, {32, 32}}, PictureSize{48, 48}},
      {"a 0 byte is 256", 1, {{255, 255}, {0, 0}}, PictureSize{256, 256}},
      {"by area, not by width", 1, {{64, 2}, {16, 16}}, PictureSize{16, 16}},
      {"equal areas: more bits", 1, {{40, 20, 0, 8}, {20, 40, 0, 32}}, PictureSize{20, 40}},
      {"equal areas and bits: the first", 1, {{40, 20}, {20, 40}}, PictureSize{40, 20}},
      {"no bit count: from the colours", 1, {{40, 20, 16, 0}, {20, 40, 0, 0}}, PictureSize{20, 40}},
      {"a cursor's bit field is its hot spot",
       2,
       {{40, 20, 0, 99}, {20, 40, 0, 1}},
       PictureSize{40, 20}},
      {"type 3", 3, {{16, 16}}, std::nullopt},
      {"no entries", 1, {}, std::nullopt},
      {"a later entry points into the directory", 1, {{16, 16}, {32, 32, 0, 32, 20}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(Directory(c.type, c.entries)), c.size) << c.name;
}

TEST(IcoReaderTest, ADirectoryCutShortGivesNothing) {
  const std::string file = Directory(1, {{16, 16}, {48, 48}});
  // Every prefix shorter than the header plus both entries, 38 bytes, must give nothing.
  for (size_t length = 0; length < 6 + 2 * 16; ++length) {
    EXPECT_EQ(Read(file.substr(0, length)), std::nullopt) << length;
  }
  // Exactly 38 bytes already measures 48 x 48, although the 40 data bytes are cut off.
  EXPECT_EQ(Read(file.substr(0, 6 + 2 * 16)), (PictureSize{48, 48}));
}

TEST(IcoReaderTest, TheLargestDirectoryIsReadOnce) {
  // 65535 is the most entries a 16-bit count can hold. The one 0 x 0 entry, read as 256 x 256, is
  // the largest.
  std::vector<Entry> entries(65535, Entry{16, 16});
  entries[40000] = Entry{0, 0};
  const std::string file = Directory(1, entries);
  MemoryByteSource memory(file);
  test::CountingSource counted(memory);
  EXPECT_EQ(ReadIcoSize(counted), (PictureSize{256, 256}));
  // Allows the whole directory plus at most 4096 extra bytes, so the directory is not read a
  // second time.
  EXPECT_LE(counted.bytesAsked, 6u + 16u * 65535u + 4096u);
}

}  // namespace
}  // namespace ostrabel
