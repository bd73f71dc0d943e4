#include "imaging/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "common/errors.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

constexpr const char* kReadError = "EReadError";
constexpr const char* kInvalid = "EInvalidGraphic";

// What one reading gave: a size, or the kind and message of the failure.
struct Outcome {
  std::string kind;  // empty on success
  std::string message;
  PictureSize size;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (o.kind.empty()) return out << o.size.Width << " x " << o.size.Height;
    if (o.kind == "-") return out << "not shown";
    return out << o.kind << " \"" << o.message << "\"";
  }
};

Outcome Measured(int32_t width, int32_t height) {
  return Outcome{"", "", {width, height}};
}
Outcome ReadFails() {
  return Outcome{kReadError, "Stream-Read-Fehler", {}};
}
Outcome Invalid() {
  return Outcome{kInvalid, EInvalidGraphic::kInvalidBitmap, {}};
}

// A bitmap the reader reads but a browser shows no picture for: "not supported file type".
Outcome NotShown() {
  return Outcome{"-", "", {}};
}

Outcome Measure(ByteSource& source) {
  try {
    const std::optional<PictureSize> size = ReadBitmapSize(source);
    return size ? Outcome{"", "", *size} : NotShown();
  } catch (const Failure& failure) {
    return Outcome{failure.Kind(), failure.Message(), {}};
  }
}

Outcome Measure(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return Measure(source);
}

std::string Bmp(const std::string& name) {
  return test::Fixture("bmp/" + name);
}

using test::CountingSource;
using test::HeadThenZerosSource;
using test::LittleEndian16;
using test::LittleEndian32;

std::string FileHeader() {
  std::string s = "BM";
  s += LittleEndian32(0);  // file size, unused
  s += LittleEndian32(0);  // reserved
  s += LittleEndian32(0);  // pixel offset, unused
  return s;
}

struct Info {
  uint32_t headerSize = 40;
  int32_t width = 8;
  int32_t height = 8;
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
};

// File and info header only, the header padded with zeros to its declared size (at least the 40
// bytes of fields written here).
std::string InfoHeaderOnly(const Info& info) {
  std::string s = FileHeader();
  s += LittleEndian32(info.headerSize);
  s += LittleEndian32(static_cast<uint32_t>(info.width));
  s += LittleEndian32(static_cast<uint32_t>(info.height));
  s += LittleEndian16(info.planes);
  s += LittleEndian16(info.bitCount);
  s += LittleEndian32(info.compression);
  s += LittleEndian32(0);  // pixel data size
  s += LittleEndian32(2835);
  s += LittleEndian32(2835);
  s += LittleEndian32(info.coloursUsed);
  s += LittleEndian32(0);  // important colours
  if (info.headerSize > 40) s.append(info.headerSize - 40, '\0');
  return s;
}

// A bitmap that holds everything up to its pixel data: header, masks where a 40-byte header
// needs them, and its full colour table.
std::string InfoBitmap(const Info& info) {
  std::string s = InfoHeaderOnly(info);
  if (info.headerSize == 40 && info.compression == 3 &&
      (info.bitCount == 16 || info.bitCount == 32)) {
    s.append(12, '\x1F');
  }
  uint32_t colours = info.coloursUsed;
  if (colours == 0)
    colours = info.bitCount == 1 ? 2 : info.bitCount == 4 ? 16 : info.bitCount == 8 ? 256 : 0;
  s.append(colours * 4, '\x7F');
  return s;
}

std::string CoreBitmap(uint16_t width, uint16_t height, uint16_t planes, uint16_t bitCount) {
  std::string s = FileHeader();
  s += LittleEndian32(12);
  s += LittleEndian16(width);
  s += LittleEndian16(height);
  s += LittleEndian16(planes);
  s += LittleEndian16(bitCount);
  const size_t colours = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
  s.append(colours * 3, '\x7F');
  return s;
}

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Widths and heights come from reading each header independently (and agree with Pillow where it
// reads the file at all).
TEST(ReadBitmapSize, MeasuresFixtures) {
  struct Case {
    const char* file;
    Outcome expected;
  } cases[] = {
      {"empty.bmp", NotShown()},  // the loader's 0 x 0; a browser shows no picture
      {"topdown_640x-480.bmp", Measured(640, 480)},
      {"core8_ends_after_colour_table.bmp", Measured(16, 16)},
      {"info24_header_only.bmp", Measured(640, 480)},
      {"rle8.bmp", Measured(300, 20)},
      {"rle8_cut.bmp", Measured(300, 20)},
      {"rle4.bmp", Measured(300, 20)},
      {"info24_cut_pixels.bmp", Measured(64, 64)},
      {"offbits_wrong.bmp", Measured(8, 8)},
      {"size_image_wrong.bmp", Measured(8, 8)},
      {"bitfields32_topdown.bmp", Measured(20, 10)},
      {"core_width_40000.bmp", Measured(40000, 2)},
      {"core_65535x65535_header_only.bmp", NotShown()},  // over the browser's pixel limit
      {"pixel_store_1_2GB_header_only.bmp", Measured(20000, 20000)},
      {"bmpsuite_g_pal8topdown.bmp", Measured(127, 64)},
      {"bmpsuite_b_shortfile.bmp", Measured(127, 64)},
      // A 66-byte header: the loader reads any size from 40, a browser none of this size.
      {"bmpsuite_b_badheadersize.bmp", NotShown()},
  };
  for (const auto& c : cases) EXPECT_EQ(Measure(Bmp(c.file)), c.expected) << c.file;
}

TEST(ReadBitmapSize, RefusesFixtures) {
  struct Case {
    const char* file;
    Outcome expected;
  } cases[] = {
      // Shorter than the file header, or ending inside the header size or the header.
      {"ten.bmp", ReadFails()},
      {"thirteen.bmp", ReadFails()},
      {"fourteen.bmp", ReadFails()},
      {"ends_in_hsize.bmp", ReadFails()},
      {"ends_in_core_header.bmp", ReadFails()},
      {"ends_in_info_header.bmp", ReadFails()},
      {"hsize_huge.bmp", ReadFails()},
      // Ending inside the masks or the colour table.
      {"core8_ends_600_after_header.bmp", ReadFails()},
      {"core1_ends_in_colour_table.bmp", ReadFails()},
      {"bitfields16_ends_after_header.bmp", ReadFails()},
      {"bitfields16_ends_in_masks.bmp", ReadFails()},
      {"info24_clrused10_cut.bmp", ReadFails()},
      {"info8_ends_in_colour_table.bmp", ReadFails()},
      {"info8_clrused_ffffffff.bmp", ReadFails()},
      {"bmpsuite_b_badpalettesize.bmp", ReadFails()},
      // Not a bitmap.
      {"gif_named.bmp", Invalid()},
      {"png_named.bmp", Invalid()},
      {"lower_bm.bmp", Invalid()},
      {"os2_array_BA.bmp", Invalid()},
      // Planes.
      {"planes0.bmp", Invalid()},
      {"planes0_core.bmp", Invalid()},
      {"planes2.bmp", Invalid()},
      {"bmpsuite_b_badplanes.bmp", Invalid()},
      // Headers too short to carry their fields.
      {"info0_header.bmp", Invalid()},
      {"info16_header.bmp", Invalid()},
      {"info39_header.bmp", Invalid()},
      {"bmpsuite_q_pal8os2v2-16.bmp", Invalid()},
      // Complete colour tables of more than 256 entries.
      {"info8_clrused257.bmp", Invalid()},
      {"bmpsuite_q_pal8oversizepal.bmp", Invalid()},
      // Depths and compressions the picture cannot be created with.
      {"bpp0.bmp", Invalid()},
      {"bpp2.bmp", Invalid()},
      {"bpp64.bmp", Invalid()},
      {"bmpsuite_q_pal2.bmp", Invalid()},
      {"bmpsuite_b_badbitcount.bmp", Invalid()},
      {"comp4_jpeg.bmp", Invalid()},
      {"comp5_png.bmp", Invalid()},
      {"comp7.bmp", Invalid()},
      {"bmpsuite_q_rgb24jpeg.bmp", Invalid()},
      {"bmpsuite_q_rgb24png.bmp", Invalid()},
      {"rle4_with_8bpp.bmp", Invalid()},
      {"rle8_with_24bpp.bmp", Invalid()},
      {"bitfields_with_24bpp.bmp", Invalid()},
      {"bitfields_with_8bpp.bmp", Invalid()},
      {"rle8_topdown.bmp", Invalid()},
      {"bmpsuite_b_rletopdown.bmp", Invalid()},
      // Dimensions.
      {"width0.bmp", Invalid()},
      {"core_width0.bmp", Invalid()},
      {"width_negative.bmp", Invalid()},
      {"bmpsuite_b_badwidth.bmp", Invalid()},
      {"height0.bmp", Invalid()},
      {"height_min_int.bmp", Invalid()},
      {"huge_dims_header_only.bmp", Invalid()},
      {"pixel_store_over_2GB_header_only.bmp", Invalid()},
      {"bmpsuite_b_reallybig.bmp", Invalid()},
  };
  for (const auto& c : cases) EXPECT_EQ(Measure(Bmp(c.file)), c.expected) << c.file;
}

// Each sound file measures when cut right after its colour table (or header, or masks) and fails
// to read when cut one byte earlier: the reader asks for exactly the bytes the layout needs.
TEST(ReadBitmapSize, NeedsExactlyHeaderMasksAndColourTable) {
  struct Case {
    const char* file;
    size_t needed;
    Outcome expected;
  } cases[] = {
      {"info24_header_only.bmp", 54, Measured(640, 480)},  // 24 bit: no table
      {"core24_header_only.bmp", 26, Measured(300, 200)},  // core header: 12 bytes
      {"core8_full.bmp", 26 + 256 * 3, Measured(16, 16)},  // 3-byte entries after a core header
      {"core_65535x65535_header_only.bmp", 26 + 2 * 3, NotShown()},  // past the pixel limit
      {"bmpsuite_g_pal8os2.bmp", 26 + 256 * 3, Measured(127, 64)},
      {"info8_ends_after_colour_table.bmp", 54 + 256 * 4, Measured(8, 8)},
      {"info8_clrused2.bmp", 54 + 2 * 4, Measured(8, 8)},  // colours used shrinks the table
      {"info8_clrused256.bmp", 54 + 256 * 4, Measured(8, 8)},
      {"info1_clrused16.bmp", 54 + 16 * 4, Measured(8, 8)},   // ... or grows it
      {"info24_clrused10.bmp", 54 + 10 * 4, Measured(8, 8)},  // ... even for 24 bit
      {"bmpsuite_g_pal4rle.bmp", 54 + 12 * 4, Measured(127, 64)},
      {"rle8.bmp", 54 + 256 * 4, Measured(300, 20)},
      {"rle4.bmp", 54 + 16 * 4, Measured(300, 20)},
      {"bitfields16.bmp", 54 + 12, Measured(20, 10)},  // masks after a 40-byte header
      {"v4_bitfields16_header_only.bmp", 14 + 108,
       Measured(20, 10)},  // masks inside a longer header
      {"info52_header.bmp", 14 + 52, Measured(8, 8)},
      {"info64_os2v2.bmp", 14 + 64 + 256 * 4, Measured(8, 8)},
      {"info124_v5.bmp", 14 + 124, Measured(8, 8)},
      {"bmpsuite_g_pal8v5.bmp", 14 + 124 + 252 * 4, Measured(127, 64)},
      {"pngsuite_cdfn2c08.bmp", 14 + 124, Measured(8, 32)},
  };
  for (const auto& c : cases) {
    const std::string bytes = Bmp(c.file);
    ASSERT_GE(bytes.size(), c.needed) << c.file;
    EXPECT_EQ(Measure(bytes), c.expected) << c.file;
    EXPECT_EQ(Measure(bytes.substr(0, c.needed)), c.expected) << c.file << " cut at " << c.needed;
    EXPECT_EQ(Measure(bytes.substr(0, c.needed - 1)), ReadFails())
        << c.file << " cut at " << c.needed - 1;
  }
}

TEST(ReadBitmapSize, EveryCutInsideTheHeadersFailsToRead) {
  const std::string info = Bmp("info24_header_only.bmp");
  for (size_t length = 1; length < info.size(); ++length) {
    EXPECT_EQ(Measure(info.substr(0, length)), ReadFails()) << "info header cut at " << length;
  }
  const std::string core = Bmp("core24_header_only.bmp");
  for (size_t length = 1; length < core.size(); ++length) {
    EXPECT_EQ(Measure(core.substr(0, length)), ReadFails()) << "core header cut at " << length;
  }
}

// The system's refusals, decided from the header alone, on otherwise complete files.
TEST(ReadBitmapSize, RefusesWhatTheSystemWouldNotCreate) {
  struct Case {
    const char* what;
    Info info;
    Outcome expected;
  } cases[] = {
      {"1 bit", {.bitCount = 1}, Measured(8, 8)},
      {"4 bit", {.bitCount = 4}, Measured(8, 8)},
      {"8 bit", {.bitCount = 8}, Measured(8, 8)},
      {"16 bit", {.bitCount = 16}, Measured(8, 8)},
      {"24 bit", {.bitCount = 24}, Measured(8, 8)},
      {"32 bit", {.bitCount = 32}, Measured(8, 8)},
      {"0 bit", {.bitCount = 0}, Invalid()},
      {"2 bit", {.bitCount = 2}, Invalid()},
      {"15 bit", {.bitCount = 15}, Invalid()},
      {"48 bit", {.bitCount = 48}, Invalid()},
      {"65535 bit", {.bitCount = 65535}, Invalid()},
      {"RLE8 at 8 bit", {.bitCount = 8, .compression = 1}, Measured(8, 8)},
      {"RLE8 at 4 bit", {.bitCount = 4, .compression = 1}, Invalid()},
      {"RLE8 at 24 bit", {.bitCount = 24, .compression = 1}, Invalid()},
      {"RLE4 at 4 bit", {.bitCount = 4, .compression = 2}, Measured(8, 8)},
      {"RLE4 at 8 bit", {.bitCount = 8, .compression = 2}, Invalid()},
      {"RLE4 at 1 bit", {.bitCount = 1, .compression = 2}, Invalid()},
      {"bit fields at 16 bit", {.bitCount = 16, .compression = 3}, Measured(8, 8)},
      {"bit fields at 32 bit", {.bitCount = 32, .compression = 3}, Measured(8, 8)},
      {"bit fields at 24 bit", {.bitCount = 24, .compression = 3}, Invalid()},
      {"bit fields at 8 bit", {.bitCount = 8, .compression = 3}, Invalid()},
      {"JPEG", {.bitCount = 24, .compression = 4}, Invalid()},
      {"JPEG at 0 bit", {.bitCount = 0, .compression = 4}, Invalid()},
      {"PNG", {.bitCount = 24, .compression = 5}, Invalid()},
      {"PNG at 32 bit", {.bitCount = 32, .compression = 5}, Invalid()},
      {"compression 6", {.bitCount = 32, .compression = 6}, Invalid()},
      {"compression 0xFFFFFFFF", {.bitCount = 24, .compression = 0xFFFFFFFF}, Invalid()},
      {"top-down", {.height = -8}, Measured(8, 8)},
      {"top-down bit fields", {.height = -8, .bitCount = 32, .compression = 3}, Measured(8, 8)},
      {"top-down RLE8", {.height = -8, .bitCount = 8, .compression = 1}, Invalid()},
      {"top-down RLE4", {.height = -8, .bitCount = 4, .compression = 2}, Invalid()},
      {"width 0", {.width = 0}, Invalid()},
      {"width -1", {.width = -1}, Invalid()},
      {"width -2^31", {.width = kIntMin}, Invalid()},
      {"height 0", {.height = 0}, Invalid()},
      {"height -2^31", {.width = 1, .height = kIntMin, .bitCount = 1}, Invalid()},
      {"height -2^31+1", {.width = 1, .height = kIntMin + 1, .bitCount = 1}, Invalid()},
      {"height 2^31-1", {.width = 1, .height = kIntMax, .bitCount = 1}, Invalid()},
      // Pixel store: rows of width x depth rounded up to 4 bytes, at most 2^31 bytes in all. What
      // fits is still over a browser's limits (a side over 65535, 2^29 - 1 pixels): not shown.
      {"store of 2^31 bytes", {.width = 8192, .height = 65536, .bitCount = 32}, NotShown()},
      {"store of 2^31 bytes, top-down",
       {.width = 8192, .height = -65536, .bitCount = 32},
       NotShown()},
      {"store one row over", {.width = 8192, .height = 65537, .bitCount = 32}, Invalid()},
      {"store one row over, top-down",
       {.width = 8192, .height = -65537, .bitCount = 32},
       Invalid()},
      {"24-bit row of 3 bytes counts 4",
       {.width = 1, .height = 536870913, .bitCount = 24},
       Invalid()},
      {"row rounded up to 4 bytes", {.width = 1, .height = 536870912, .bitCount = 1}, NotShown()},
      {"rounded row over the limit", {.width = 1, .height = 536870913, .bitCount = 1}, Invalid()},
      {"one row of 2^31 bytes", {.width = 536870912, .height = 1, .bitCount = 32}, NotShown()},
      {"one row of 2^31 + 4 bytes", {.width = 536870913, .height = 1, .bitCount = 32}, Invalid()},
      {"widest 1-bit row", {.width = kIntMax, .height = 1, .bitCount = 1}, NotShown()},
      {"widest side a browser shows", {.width = 65535, .height = 1}, Measured(65535, 1)},
      {"one wider", {.width = 65536, .height = 1}, NotShown()},
      {"most pixels a browser shows",
       {.width = 16384, .height = 32767, .bitCount = 1},
       Measured(16384, 32767)},
      {"one row more", {.width = 16384, .height = 32768, .bitCount = 1}, NotShown()},
      {"widest 32-bit row", {.width = kIntMax, .height = 1, .bitCount = 32}, Invalid()},
      {"widest and highest", {.width = kIntMax, .height = kIntMax, .bitCount = 32}, Invalid()},
  };
  for (const auto& c : cases) EXPECT_EQ(Measure(InfoBitmap(c.info)), c.expected) << c.what;
}

TEST(ReadBitmapSize, CoreHeaderFieldsAreUnsigned16Bit) {
  struct Case {
    const char* what;
    std::string bytes;
    Outcome expected;
  } cases[] = {
      {"32768 x 40000", CoreBitmap(32768, 40000, 1, 1), NotShown()},  // over the pixel limit
      {"40000 x 2", CoreBitmap(40000, 2, 1, 1), Measured(40000, 2)},
      {"65535 x 1 at 24 bit", CoreBitmap(65535, 1, 1, 24), Measured(65535, 1)},
      {"65535 x 65535 at 24 bit is too big", CoreBitmap(65535, 65535, 1, 24), Invalid()},
      {"width 0", CoreBitmap(0, 10, 1, 24), Invalid()},
      {"height 0", CoreBitmap(10, 0, 1, 24), Invalid()},
      {"2 bit", CoreBitmap(10, 10, 1, 2), Invalid()},
      {"planes 2", CoreBitmap(10, 10, 2, 24), Invalid()},
  };
  for (const auto& c : cases) EXPECT_EQ(Measure(c.bytes), c.expected) << c.what;
}

TEST(ReadBitmapSize, HeaderSizesBelow40AreRefusedOnceTheFileHoldsThem) {
  for (uint32_t headerSize : {0u, 1u, 4u, 11u, 13u, 16u, 36u, 39u}) {
    // The header's fields written in full behind the short size: the declared size decides.
    const std::string full = InfoHeaderOnly({.headerSize = headerSize});
    EXPECT_EQ(Measure(full), Invalid()) << headerSize;
    // A file that ends before the declared header does is a failed read first.
    if (headerSize > 0) {
      EXPECT_EQ(Measure(full.substr(0, 14 + headerSize - 1)), ReadFails()) << headerSize;
    }
  }
}

// Failures come in the order of the steps: a later check never hides an earlier one.
TEST(ReadBitmapSize, ChecksRunInOrder) {
  struct Case {
    const char* what;
    std::string bytes;
    Outcome expected;
  } cases[] = {
      {"13 bytes that are not a bitmap: length before signature",
       std::string("GIF89a\x10\0\x10\0\0\0\0", 13), ReadFails()},
      {"not a bitmap, header size huge: signature before header",
       "GIF89a" + std::string(8, '\0') + "\xFF\xFF\xFF\xFF", Invalid()},
      {"header size 16 and file ends inside it: length before header size",
       InfoHeaderOnly({.headerSize = 16}).substr(0, 20), ReadFails()},
      {"planes 0 and no colour table: planes before table",
       InfoHeaderOnly({.planes = 0, .bitCount = 8}), Invalid()},
      {"core planes 0 and no colour table", CoreBitmap(10, 10, 0, 8).substr(0, 26), Invalid()},
      {"planes 0 and no masks: planes before masks",
       InfoHeaderOnly({.planes = 0, .bitCount = 16, .compression = 3}), Invalid()},
      {"width 0 and no masks: masks before the system's check",
       InfoHeaderOnly({.width = 0, .bitCount = 16, .compression = 3}), ReadFails()},
      {"unknown compression and no colour table: table before the system's check",
       InfoHeaderOnly({.bitCount = 8, .compression = 7}), ReadFails()},
      {"bit fields at 8 bit and no colour table", InfoHeaderOnly({.bitCount = 8, .compression = 3}),
       ReadFails()},
      {"height 0 and colour table cut", InfoBitmap({.height = 0, .bitCount = 4}).substr(0, 100),
       ReadFails()},
      {"257 colours, table cut: length before count",
       InfoBitmap({.bitCount = 8, .coloursUsed = 257}).substr(0, 54 + 256 * 4), ReadFails()},
      {"257 colours, table complete", InfoBitmap({.bitCount = 8, .coloursUsed = 257}), Invalid()},
      {"256 colours used at 24 bit", InfoBitmap({.coloursUsed = 256}), Measured(8, 8)},
      {"257 colours used at 24 bit", InfoBitmap({.coloursUsed = 257}), Invalid()},
  };
  for (const auto& c : cases) EXPECT_EQ(Measure(c.bytes), c.expected) << c.what;
}

// Masks follow the header only when it is exactly 40 bytes, the depth 16 or 32 bits and the
// compression bit fields.
TEST(ReadBitmapSize, MasksAreNeededOnlyAfterA40ByteBitFieldsHeader) {
  struct Case {
    const char* what;
    Info info;
    Outcome expected;
  } cases[] = {
      {"40, 16 bit, bit fields", {.bitCount = 16, .compression = 3}, ReadFails()},
      {"40, 32 bit, bit fields", {.bitCount = 32, .compression = 3}, ReadFails()},
      {"40, 16 bit, none", {.bitCount = 16, .compression = 0}, Measured(8, 8)},
      {"40, 24 bit, bit fields", {.bitCount = 24, .compression = 3}, Invalid()},
      {"41, 16 bit, bit fields",  // read, but a browser reads no 41-byte header
       {.headerSize = 41, .bitCount = 16, .compression = 3},
       NotShown()},
      {"56, 32 bit, bit fields",
       {.headerSize = 56, .bitCount = 32, .compression = 3},
       Measured(8, 8)},
      {"108, 16 bit, bit fields",
       {.headerSize = 108, .bitCount = 16, .compression = 3},
       Measured(8, 8)},
  };
  for (const auto& c : cases) EXPECT_EQ(Measure(InfoHeaderOnly(c.info)), c.expected) << c.what;
}

// Header sizes and colour counts up to 0xFFFFFFFF are taken in 64 bits: no wrap-around makes a
// short file look complete.
TEST(ReadBitmapSize, HugeSizeFieldsDoNotWrap) {
  std::string hugeHeader = InfoHeaderOnly({});
  hugeHeader[14] = hugeHeader[15] = hugeHeader[16] = hugeHeader[17] = '\xFF';
  EXPECT_EQ(Measure(hugeHeader), ReadFails());
  EXPECT_EQ(Measure(hugeHeader + std::string(4096, '\0')), ReadFails());

  // The same header in a file that really holds its 4 GiB is skipped and the picture read, but
  // no browser reads a header of that size.
  HeadThenZerosSource holdsHeader(hugeHeader, 14 + int64_t{0xFFFFFFFF});
  EXPECT_EQ(Measure(holdsHeader), NotShown());
  HeadThenZerosSource oneShort(hugeHeader, 14 + int64_t{0xFFFFFFFF} - 1);
  EXPECT_EQ(Measure(oneShort), ReadFails());

  const std::string allColours = InfoHeaderOnly({.bitCount = 8, .coloursUsed = 0xFFFFFFFF});
  EXPECT_EQ(Measure(allColours + std::string(4096, '\0')), ReadFails());
  // 0xFFFFFFFF four-byte entries: a 32-bit product would wrap to a 4-byte table.
  HeadThenZerosSource tableShort(allColours, 54 + int64_t{0xFFFFFFFF} * 4 - 1);
  EXPECT_EQ(Measure(tableShort), ReadFails());
  HeadThenZerosSource tableComplete(allColours, 54 + int64_t{0xFFFFFFFF} * 4);
  EXPECT_EQ(Measure(tableComplete), Invalid());
}

TEST(ReadBitmapSize, MeasuresAGigabyteBitmapFromItsHeaders) {
  // 24 bit, 16384 x 16384: 805 MB of pixels in a file of 1 GiB.
  HeadThenZerosSource file(InfoHeaderOnly({.width = 16384, .height = 16384}), int64_t{1} << 30);
  CountingSource counted(file);
  EXPECT_EQ(Measure(counted), Measured(16384, 16384));
  EXPECT_LE(counted.bytesAsked, 54u);
  EXPECT_LE(counted.furthestEnd, 54);

  // 8 bit with its colour table: the table is checked by length, not read.
  HeadThenZerosSource paletted(InfoBitmap({.width = 20000, .height = -20000, .bitCount = 8}),
                               int64_t{1} << 30);
  CountingSource countedPaletted(paletted);
  EXPECT_EQ(Measure(countedPaletted), Measured(20000, 20000));
  EXPECT_LE(countedPaletted.bytesAsked, 54u);
}

TEST(ReadBitmapSize, MeasuresThe1_2GBFixtureReadingOnlyItsHeaders) {
  const std::string head = Bmp("pixel_store_1_2GB_header_only.bmp");
  const int64_t fullLength = 54 + int64_t{60000} * 20000;  // 24 bit rows of 60000 bytes
  HeadThenZerosSource file(head, fullLength);
  CountingSource counted(file);
  EXPECT_EQ(Measure(counted), Measured(20000, 20000));
  EXPECT_LE(counted.bytesAsked, 54u);
  EXPECT_LE(counted.furthestEnd, 54);
}

TEST(ReadBitmapSize, FailuresAreTheirKinds) {
  const std::string ten = Bmp("ten.bmp");
  MemoryByteSource tooShort(ten);
  EXPECT_THROW(ReadBitmapSize(tooShort), EReadError);
  const std::string gifBytes = Bmp("gif_named.bmp");
  MemoryByteSource gif(gifBytes);
  EXPECT_THROW(ReadBitmapSize(gif), EInvalidGraphic);
}

}  // namespace
}  // namespace ostrabel
