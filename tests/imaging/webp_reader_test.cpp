// The WebP reader on header shapes built byte by byte: the three bitstream headers at their
// limits, and files crafted to loop, overrun or claim more than they hold. What Chromium shows for
// real files is held by browser_sizes_test.
#include "imaging/webp_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/picture_builders.h"

namespace ostrabel {
namespace {

using test::LittleEndian16;
using test::LittleEndian32;

std::string Le24(uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                     static_cast<char>((value >> 16) & 0xFF)};
}

std::string Chunk(const std::string& fourcc, const std::string& payload) {
  std::string chunk = fourcc + LittleEndian32(static_cast<uint32_t>(payload.size())) + payload;
  if (payload.size() % 2) chunk.push_back('\0');
  return chunk;
}

std::string Riff(const std::string& chunks) {
  return "RIFF" + LittleEndian32(static_cast<uint32_t>(4 + chunks.size())) + "WEBP" + chunks;
}

// A VP8 key frame's first 10 bytes: shown, first partition of 8 bytes, start code, 14-bit sizes
// with two scale bits above them, then filler up to 20 bytes.
std::string Vp8(uint16_t width, uint16_t height) {
  const uint32_t tag = 0u | (1u << 4) | (8u << 5);
  std::string header = Le24(tag);
  header.append("\x9D\x01\x2A");
  header.append(LittleEndian16(width));
  header.append(LittleEndian16(height));
  header.append(10, '\0');
  return header;
}

std::string Vp8l(uint32_t width, uint32_t height) {
  std::string header(1, '\x2F');
  header.append(LittleEndian32((width - 1) | (height - 1) << 14));
  header.append(5, '\0');
  return header;
}

std::string Vp8x(uint8_t flags, uint32_t width, uint32_t height) {
  return std::string(1, static_cast<char>(flags)) + std::string(3, '\0') + Le24(width - 1) +
         Le24(height - 1);
}

std::optional<PictureSize> Read(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return ReadWebpSize(source);
}

TEST(WebpReaderTest, SizesAtTheLimitsOfEachHeader) {
  struct Case {
    std::string name;
    std::string file;
    std::optional<PictureSize> size;
  } cases[] = {
      {"lossy 14-bit sizes", Riff(Chunk("VP8 ", Vp8(16383, 16383))), PictureSize{16383, 16383}},
      {"lossy scale bits are not size", Riff(Chunk("VP8 ", Vp8(0xC000 | 40, 0x4000 | 20))),
       PictureSize{40, 20}},
      {"lossy width 0", Riff(Chunk("VP8 ", Vp8(0, 20))), std::nullopt},
      {"lossless 14 bits plus one", Riff(Chunk("VP8L", Vp8l(16384, 16384))),
       PictureSize{16384, 16384}},
      {"lossless smallest", Riff(Chunk("VP8L", Vp8l(1, 1))), PictureSize{1, 1}},
      {"extended canvas of 24 bits plus one",
       Riff(Chunk("VP8X", Vp8x(0x02, 1 << 24, 20)) + Chunk("ANIM", std::string(6, '\0')) +
            Chunk("ANMF", std::string(6, '\0') + Le24(39) + Le24(19) + std::string(4, '\0') +
                              Chunk("VP8L", Vp8l(40, 20)))),
       PictureSize{1 << 24, 20}},
      {"extended canvas past the browser's pixel limit",
       Riff(Chunk("VP8X", Vp8x(0x02, 1 << 24, 32)) + Chunk("ANIM", std::string(6, '\0')) +
            Chunk("ANMF", std::string(6, '\0') + Le24(39) + Le24(19) + std::string(4, '\0') +
                              Chunk("VP8L", Vp8l(40, 20)))),
       std::nullopt},
      {"animation frame outside the canvas",
       Riff(Chunk("VP8X", Vp8x(0x02, 40, 20)) + Chunk("ANIM", std::string(6, '\0')) +
            Chunk("ANMF", Le24(1) + std::string(3, '\0') + Le24(39) + Le24(19) +
                              std::string(4, '\0') + Chunk("VP8L", Vp8l(40, 20)))),
       std::nullopt},
      {"frame before ANIM",
       Riff(Chunk("VP8X", Vp8x(0x02, 40, 20)) +
            Chunk("ANMF", std::string(16, '\0') + Chunk("VP8L", Vp8l(1, 1)))),
       std::nullopt},
      {"reserved flag", Riff(Chunk("VP8X", Vp8x(0x01, 40, 20)) + Chunk("VP8L", Vp8l(40, 20))),
       std::nullopt},
      {"alpha before a lossless bitstream", Riff(Chunk("ALPH", "a") + Chunk("VP8L", Vp8l(40, 20))),
       std::nullopt},
      {"alpha before a lossy bitstream", Riff(Chunk("ALPH", "a") + Chunk("VP8 ", Vp8(40, 20))),
       PictureSize{40, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.file), c.size) << c.name;
}

TEST(WebpReaderTest, CraftedChunksSettleWithoutAPicture) {
  const std::string image = Chunk("VP8L", Vp8l(40, 20));
  // A RIFF size too small for any chunk, and one larger than a chunk may be.
  EXPECT_EQ(Read("RIFF" + LittleEndian32(4) + "WEBP" + image), std::nullopt);
  EXPECT_EQ(Read("RIFF" + LittleEndian32(0xFFFFFFFF) + "WEBP" + image), std::nullopt);
  // A chunk whose size runs past the RIFF chunk.
  EXPECT_EQ(Read(Riff("VP8L" + LittleEndian32(0x7FFFFFFF) + Vp8l(40, 20))), std::nullopt);
  // Thousands of empty chunks after the canvas: the walk moves on 8 bytes a chunk and gives up
  // at its cap, with no frame seen.
  std::string empties;
  for (int i = 0; i < 20000; ++i) empties += Chunk("XXXX", "");
  EXPECT_EQ(Read(Riff(Chunk("VP8X", Vp8x(0, 40, 20)) + empties + image)), std::nullopt);
  // Every prefix of a real file gives a size or nothing, never more than the file says.
  const std::string file =
      Riff(Chunk("VP8X", Vp8x(0x10, 40, 20)) + Chunk("ALPH", "abc") + Chunk("VP8 ", Vp8(40, 20)));
  for (size_t length = 0; length <= file.size(); ++length) {
    const std::optional<PictureSize> size = Read(file.substr(0, length));
    if (size) {
      EXPECT_EQ(*size, (PictureSize{40, 20})) << length;
    }
  }
  EXPECT_EQ(Read(file), (PictureSize{40, 20}));
}

TEST(WebpReaderTest, AnOrdinaryFileCostsOneSmallRead) {
  std::string file = Riff(Chunk("VP8 ", Vp8(640, 480) + std::string(200000, '\x55')));
  MemoryByteSource memory(file);
  test::CountingSource counted(memory);
  EXPECT_EQ(ReadWebpSize(counted), (PictureSize{640, 480}));
  EXPECT_LE(counted.calls, 2);
  EXPECT_LE(counted.furthestEnd, 4096);
}

TEST(WebpReaderTest, AHugeFileIsNotReadPastItsHeaders) {
  const std::string head =
      Riff(Chunk("VP8X", Vp8x(0x10, 40, 20)) + Chunk("ALPH", "abc") + Chunk("VP8 ", Vp8(40, 20)));
  test::HeadThenZerosSource huge(head, int64_t{8} << 30);
  test::CountingSource counted(huge);
  // The RIFF size says the file ends where the head does; the 8 GiB after it are never read.
  EXPECT_EQ(ReadWebpSize(counted), (PictureSize{40, 20}));
  EXPECT_LE(counted.furthestEnd, 4096);
}

}  // namespace
}  // namespace ostrabel
