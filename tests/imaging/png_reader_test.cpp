// The PNG reader's walk from IHDR to the first IDAT on chunks built by hand: the steps it takes
// over, the eXIf it reads on the way, and chunk lists crafted to be long or to lie. What Chromium
// shows for real files is held by browser_sizes_test.
#include "imaging/png_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/picture_builders.h"

namespace ostrabel {
namespace {

using test::Png;
using test::PngChunk;

std::optional<PictureSize> Read(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return ReadPngSize(source);
}

// A big-endian TIFF structure with one orientation entry.
std::string Orientation(uint16_t value) {
  return std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18) +
         std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)} +
         std::string(6, '\0');
}

TEST(PngReaderTest, ChunksBeforeTheImageData) {
  EXPECT_EQ(Read(Png(40, 20)), (PictureSize{40, 20}));
  EXPECT_EQ(Read(Png(40, 20, PngChunk("gAMA", "abcd") + PngChunk("tEXt", std::string(9000, 't')))),
            (PictureSize{40, 20}));
  EXPECT_EQ(Read(Png(40, 20, PngChunk("eXIf", Orientation(6)))), (PictureSize{20, 40}));
  EXPECT_EQ(Read(Png(40, 20, PngChunk("eXIf", Orientation(3)))), (PictureSize{40, 20}));
  // Only the first eXIf counts.
  EXPECT_EQ(Read(Png(40, 20, PngChunk("eXIf", Orientation(1)) + PngChunk("eXIf", Orientation(6)))),
            (PictureSize{40, 20}));
  // IEND before any IDAT, a chunk length with its top bit set, a chunk that runs past the file.
  EXPECT_EQ(Read(Png(40, 20, PngChunk("IEND", ""))), std::nullopt);
  std::string png = Png(40, 20);
  EXPECT_EQ(Read(png.substr(0, 33) + std::string("\x80\0\0\0tEXt", 8) + png.substr(33)),
            std::nullopt);
  EXPECT_EQ(Read(png.substr(0, 33) + std::string("\x10\0\0\0tEXt", 8) + png.substr(33)),
            std::nullopt);
}

TEST(PngReaderTest, AFileOfEmptyChunksSettlesAtTheCap) {
  std::string empties;
  for (int i = 0; i < 5000; ++i) empties += PngChunk("zZzZ", "");
  EXPECT_EQ(Read(Png(40, 20, empties)), std::nullopt);
  std::string fewer;
  for (int i = 0; i < 4000; ++i) fewer += PngChunk("zZzZ", "");
  EXPECT_EQ(Read(Png(40, 20, fewer)), (PictureSize{40, 20}));
}

TEST(PngReaderTest, AnOrdinaryFileCostsOneRead) {
  const std::string png =
      Png(640, 480, PngChunk("pHYs", std::string(9, '\x01'))) + std::string(1 << 20, '\x42');
  MemoryByteSource memory(png);
  test::CountingSource counted(memory);
  EXPECT_EQ(ReadPngSize(counted), (PictureSize{640, 480}));
  EXPECT_EQ(counted.calls, 1);
  EXPECT_LE(counted.furthestEnd, 4096);
}

}  // namespace
}  // namespace ostrabel
