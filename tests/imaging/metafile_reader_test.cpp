#include "imaging/metafile_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "common/errors.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
const std::string kInvalid = "EInvalidGraphic: Metadatei ist ungültig";
const std::string kReadError = "EReadError: Stream-Read-Fehler";

using test::CountingSource;
using test::HeadThenZerosSource;
using test::LittleEndian16;
using test::LittleEndian32;

// Header record of a standard metafile (nine words) followed by its end-of-file record.
std::string StandardMetafile(uint16_t type = 1, uint16_t headerWords = 9,
                             uint16_t version = 0x0300) {
  return LittleEndian16(type) + LittleEndian16(headerWords) + LittleEndian16(version) +
         LittleEndian32(12) + LittleEndian16(0) + LittleEndian32(3) + LittleEndian16(0) +
         LittleEndian32(3) + LittleEndian16(0);
}

// A placeable metafile: the 22-byte header with a matching checksum, then `body`.
std::string Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom,
                      uint16_t unitsPerInch, const std::string& body = StandardMetafile()) {
  std::string header =
      LittleEndian32(0x9AC6CDD7) + LittleEndian16(0) + LittleEndian16(static_cast<uint16_t>(left)) +
      LittleEndian16(static_cast<uint16_t>(top)) + LittleEndian16(static_cast<uint16_t>(right)) +
      LittleEndian16(static_cast<uint16_t>(bottom)) + LittleEndian16(unitsPerInch) +
      LittleEndian32(0);
  uint16_t checksum = 0;
  for (size_t i = 0; i < header.size(); i += 2) {
    checksum ^= static_cast<uint16_t>(static_cast<unsigned char>(header[i]) |
                                      static_cast<unsigned char>(header[i + 1]) << 8);
  }
  return header + LittleEndian16(checksum) + body;
}

struct Enhanced {
  int32_t left = 0, top = 0, right = 2540, bottom = 1270;
  int32_t pixelsX = 1024, pixelsY = 768, millimetresX = 320, millimetresY = 240;
  uint32_t headerRecordSize = 88;
  int64_t sizeField = -1;  // -1: the file's length
  size_t length = 108;

  std::string Bytes() const {
    std::string b(length, '\0');
    auto put = [&b](size_t offset, uint32_t v) {
      if (offset + 4 <= b.size()) b.replace(offset, 4, LittleEndian32(v));
    };
    put(0, 1);
    put(4, headerRecordSize);
    put(24, static_cast<uint32_t>(left));
    put(28, static_cast<uint32_t>(top));
    put(32, static_cast<uint32_t>(right));
    put(36, static_cast<uint32_t>(bottom));
    put(40, 0x464D4520);
    put(48, static_cast<uint32_t>(sizeField < 0 ? static_cast<int64_t>(length) : sizeField));
    put(72, static_cast<uint32_t>(pixelsX));
    put(76, static_cast<uint32_t>(pixelsY));
    put(80, static_cast<uint32_t>(millimetresX));
    put(84, static_cast<uint32_t>(millimetresY));
    return b;
  }
};

std::string Describe(const PictureSize& size) {
  return std::to_string(size.Width) + " x " + std::to_string(size.Height);
}

// "W x H", or the failure's kind and message, so a table can hold both.
std::string Measure(const std::string& bytes, int32_t screenPixelsPerInch = 96) {
  MemoryByteSource source(bytes);
  try {
    return Describe(ReadMetafileSize(source, screenPixelsPerInch));
  } catch (const Failure& f) {
    return f.Kind() + ": " + f.Message();
  }
}

std::string MeasureOn(const std::string& bytes, const ReferenceDevice& screen) {
  MemoryByteSource source(bytes);
  try {
    return Describe(ReadMetafileSize(source, 96, screen));
  } catch (const Failure& f) {
    return f.Kind() + ": " + f.Message();
  }
}

TEST(MetafileReader, PlaceableScalesThroughHundredthsOfAMillimetre) {
  struct Case {
    std::string bytes;
    int32_t screenPixelsPerInch;
    std::string expected;
  } cases[] = {
      {Placeable(0, 0, 1440, 720, 1440), 96, "96 x 48"},
      {Placeable(0, 0, 1440, 720, 1440), 120, "120 x 60"},
      // 15 units at 576 per inch: 66 hundredths, then 2.49 pixels; one rounding of 15*96/576
      // would give 3.
      {Placeable(0, 0, 15, 15, 576), 96, "2 x 2"},
      // Right edge 100 units left of the left edge: -176 hundredths, -6.65 pixels.
      {Placeable(100, 0, 0, 1440, 1440), 96, "-7 x 96"},
      // The whole 16-bit range, subtracted in 32 bits: 65535 units at 1 per inch.
      {Placeable(-32768, -32768, 32767, 32767, 1), 96, "6291360 x 6291360"},
      {Placeable(32767, 32767, -32768, -32768, 1), 96, "-6291360 x -6291360"},
      // Units per inch above 32767 are unsigned: 30000 at 65535 per inch is 1163 hundredths.
      {Placeable(0, 0, 30000, 20000, 65535), 96, "44 x 29"},
      {Placeable(10, 10, 10, 10, 1440), 96, "0 x 0"},
      {Placeable(0, 0, 100, 100, 96), 0, "0 x 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Measure(c.bytes, c.screenPixelsPerInch), c.expected) << c.expected;
  }
}

TEST(MetafileReader, PlaceableWithoutUnitsPerInchUsesTheReferenceDevice) {
  // 300 x 200 units at the stand-in 96 per inch: 7937.5 -> 7938 and 5291.67 -> 5292 hundredths.
  const std::string box = Placeable(0, 0, 300, 200, 0);
  // 7938 * 1280 / 32000 = 317.5 -> 318; 5292 * 1024 / 25600 = 211.7 -> 212.
  EXPECT_EQ(MeasureOn(box, {1280, 1024, 320, 256}), "318 x 212");
  // The program's own device: 7938 * 1024 / 27100 = 299.9, 5292 * 768 / 20300 = 200.2.
  EXPECT_EQ(Measure(box), "300 x 200");
  // The screen's pixels per inch play no part here.
  EXPECT_EQ(Measure(box, 120), "300 x 200");
  // A device of 0 mm gives -1 through the scaling rule; 0 pixels give 0.
  EXPECT_EQ(MeasureOn(box, {1024, 0, 0, 203}), "-1 x 0");
  // A device whose width in mm times 100 leaves 32 bits must not wrap: 42949673 * 100 would wrap to
  // 4, giving 7938 * 1280 / 4.
  EXPECT_EQ(MeasureOn(box, {1280, 768, 42949673, 203}), "0 x 200");
  // The device does not apply when units per inch are given.
  EXPECT_EQ(MeasureOn(Placeable(0, 0, 1440, 720, 1440), {1280, 1024, 1, 1}), "96 x 48");
}

TEST(MetafileReader, PlaceableHeaderMustCarryKeyAndChecksum) {
  const std::string good = Placeable(0, 0, 1440, 720, 1440);
  ASSERT_EQ(Measure(good), "96 x 48");
  // Any single bit changed in the 22 header bytes breaks the key or the checksum.
  for (size_t bit = 0; bit < 22 * 8; ++bit) {
    std::string bad = good;
    bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
    EXPECT_EQ(Measure(bad), kInvalid) << "bit " << bit;
  }
  // A wrong key is refused even with a checksum that matches it.
  std::string wrongKey = good;
  wrongKey[0] = static_cast<char>(wrongKey[0] ^ 1);
  wrongKey[20] = static_cast<char>(wrongKey[20] ^ 1);
  EXPECT_EQ(Measure(wrongKey), kInvalid);
  // The checksum covers the reserved words and the handle too.
  std::string reservedSet = good;
  reservedSet[16] = 0x55;
  EXPECT_EQ(Measure(reservedSet), kInvalid);
  reservedSet[20] = static_cast<char>(reservedSet[20] ^ 0x55);
  EXPECT_EQ(Measure(reservedSet), "96 x 48");
}

TEST(MetafileReader, ShortAndForeignFilesAreRefused) {
  EXPECT_EQ(Measure(""), kInvalid);
  EXPECT_EQ(Measure(Placeable(0, 0, 1440, 720, 1440).substr(0, 21)), kInvalid);
  // The header alone: nothing for the system to convert.
  EXPECT_EQ(Measure(Placeable(0, 0, 1440, 720, 1440, "")), kInvalid);
  // A standard metafile without the placeable header.
  EXPECT_EQ(Measure(StandardMetafile()), kInvalid);
  EXPECT_EQ(Measure(StandardMetafile() + std::string(200, '\0')), kInvalid);
}

TEST(MetafileReader, StandardHeaderRecordIsChecked) {
  struct Case {
    std::string body;
    std::string expected;
  } cases[] = {
      {StandardMetafile(1, 9, 0x0300), "96 x 48"},
      {StandardMetafile(2, 9, 0x0300), "96 x 48"},  // disk metafile
      {StandardMetafile(1, 9, 0x0100), "96 x 48"},  // version without bitmaps
      {StandardMetafile(0, 9, 0x0300), kInvalid},
      {StandardMetafile(3, 9, 0x0300), kInvalid},
      {StandardMetafile(0x0101, 9, 0x0300), kInvalid},  // only the low byte would say 1
      {StandardMetafile(1, 8, 0x0300), kInvalid},
      {StandardMetafile(1, 10, 0x0300), kInvalid},
      {StandardMetafile(1, 9, 0x0200), kInvalid},
      {StandardMetafile(1, 9, 0x0301), kInvalid},
      {StandardMetafile(1, 9, 0), kInvalid},
      // The header record must be there in full (18 bytes); records after it are not needed.
      {StandardMetafile().substr(0, 18), "96 x 48"},
      {StandardMetafile().substr(0, 17), kInvalid},
      {StandardMetafile().substr(0, 6), kInvalid},
      {std::string(18, '\0'), kInvalid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Measure(Placeable(0, 0, 1440, 720, 1440, c.body)), c.expected)
        << "body of " << c.body.size() << " bytes, type " << static_cast<int>(c.body[0]);
  }
}

TEST(MetafileReader, EnhancedScalesFrameToTheReferenceDevice) {
  struct Case {
    Enhanced emf;
    std::string expected;
  } cases[] = {
      // 2540 * 1024 / 32000 = 81.28, 1270 * 768 / 24000 = 40.64.
      {{}, "81 x 41"},
      {{.millimetresX = 0}, "-1 x 41"},
      {{.pixelsX = 0, .pixelsY = 0}, "0 x 0"},
      {{.left = 2540, .top = 1270, .right = 0, .bottom = 0}, "-81 x -41"},
      {{.millimetresX = -320, .millimetresY = -240}, "-81 x -41"},
      // Only the differences count: 4000 * 1920 / 52700 = 145.7, 6000 * 1080 / 29600 = 218.9.
      {{.left = -1000,
        .top = -2000,
        .right = 3000,
        .bottom = 4000,
        .pixelsX = 1920,
        .pixelsY = 1080,
        .millimetresX = 527,
        .millimetresY = 296},
       "146 x 219"},
      // Halves round away from zero: 125 * 2 / 100 = 2.5, -125 * 2 / 100 = -2.5.
      {{.right = 125,
        .bottom = -125,
        .pixelsX = 2,
        .pixelsY = 2,
        .millimetresX = 1,
        .millimetresY = 1},
       "3 x -3"},
      // Results outside 32 bits give -1: (2^31 - 1) * 1024 / 100.
      {{.right = kInt32Max, .bottom = 100, .millimetresX = 1, .millimetresY = 1}, "-1 x 768"},
  };
  for (const auto& c : cases) EXPECT_EQ(Measure(c.emf.Bytes()), c.expected) << c.expected;
}

TEST(MetafileReader, EnhancedArithmeticDoesNotWrap) {
  // Edges more than 2^31 apart: the difference 2^31 + 1 is kept exact, so the width stays
  // positive (a 32-bit subtraction would make it -2^31 + 1 and the width -68719477).
  EXPECT_EQ(Measure(Enhanced{.left = -2, .right = kInt32Max}.Bytes()), "68719477 x 41");
  // The widest frame there is, on a device of 1 pixel over 1000 mm: 42949.67 pixels.
  EXPECT_EQ(Measure(Enhanced{.left = kInt32Min,
                             .top = kInt32Max,
                             .right = kInt32Max,
                             .bottom = kInt32Min,
                             .pixelsX = 1,
                             .pixelsY = 1,
                             .millimetresX = 1000,
                             .millimetresY = 1000}
                        .Bytes()),
            "42950 x -42950");
  // Millimetres times 100 beyond 32 bits: 21474837 * 100 would wrap to -2147483596 (width -954)
  // and 42949673 * 100 to 4 (height 192000).
  EXPECT_EQ(
      Measure(Enhanced{
          .right = 2000000000, .bottom = 1000, .millimetresX = 21474837, .millimetresY = 42949673}
                  .Bytes()),
      "954 x 0");
}

TEST(MetafileReader, EnhancedTestNeedsMoreThan100BytesTypeAndSignature) {
  // The same enhanced header in a file of 100 bytes takes the placeable path and has no key.
  EXPECT_EQ(Measure(Enhanced{.length = 100}.Bytes()), kInvalid);
  EXPECT_EQ(Measure(Enhanced{.length = 101}.Bytes()), "81 x 41");
  std::string noType = Enhanced{}.Bytes();
  noType[0] = 2;
  EXPECT_EQ(Measure(noType), kInvalid);
  std::string noSignature = Enhanced{}.Bytes();
  noSignature[43] = 'X';
  EXPECT_EQ(Measure(noSignature), kInvalid);
  // A placeable metafile longer than 100 bytes stays placeable.
  EXPECT_EQ(Measure(Placeable(0, 0, 1440, 720, 1440, StandardMetafile() + std::string(200, 'x'))),
            "96 x 48");
}

TEST(MetafileReader, EnhancedSizeFieldAndHeaderRecord) {
  struct Case {
    Enhanced emf;
    std::string expected;
  } cases[] = {
      {{.sizeField = 109}, kReadError},                 // one byte past the end
      {{.sizeField = 200}, kReadError},                 //
      {{.sizeField = 0xFFFFFFF0}, kReadError},          // the size is unsigned
      {{.sizeField = 0x80000000}, kReadError},          //
      {{.sizeField = 108}, "81 x 41"},                  // exactly the file
      {{.sizeField = 100, .length = 4000}, "81 x 41"},  // bytes after the metafile are ignored
      {{.sizeField = 99}, kInvalid},                    // smaller than its own header
      {{.sizeField = 0}, kInvalid},
      {{.headerRecordSize = 87}, kInvalid},
      {{.headerRecordSize = 40}, kInvalid},
      {{.headerRecordSize = 0}, kInvalid},
      {{.headerRecordSize = 108}, "81 x 41"},  // header as long as the metafile
      {{.headerRecordSize = 109}, kInvalid},   // header longer than the metafile
      {{.headerRecordSize = 124, .sizeField = 120, .length = 200},
       kInvalid},  // ...though in the file
      {{.headerRecordSize = 100, .sizeField = 100, .length = 200}, "81 x 41"},
      // The size field is checked against the file before the header record is judged.
      {{.headerRecordSize = 40, .sizeField = 500}, kReadError},
      {{.sizeField = 99, .length = 98}, kInvalid},  // 98 bytes: placeable path
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Measure(c.emf.Bytes()), c.expected)
        << "size field " << c.emf.sizeField << ", header " << c.emf.headerRecordSize << ", length "
        << c.emf.length;
  }
}

TEST(MetafileReader, ReadsOnlyTheHeaderRecords) {
  constexpr int64_t kLength = 1'500'000'000;
  HeadThenZerosSource enhancedFile(Enhanced{.sizeField = kLength}.Bytes(), kLength);
  CountingSource enhanced(enhancedFile);
  EXPECT_EQ(ReadMetafileSize(enhanced, 96), (PictureSize{81, 41}));
  EXPECT_LE(enhanced.furthestEnd, 88);

  HeadThenZerosSource placeableFile(Placeable(0, 0, 1440, 720, 1440), kLength);
  CountingSource placeable(placeableFile);
  EXPECT_EQ(ReadMetafileSize(placeable, 96), (PictureSize{96, 48}));
  EXPECT_LE(placeable.furthestEnd, 88);

  // A size field past the end is known from the length alone.
  HeadThenZerosSource cutFile(Enhanced{.sizeField = kLength + 1}.Bytes(), kLength);
  CountingSource cut(cutFile);
  EXPECT_THROW(ReadMetafileSize(cut, 96), EReadError);
  EXPECT_LE(cut.furthestEnd, 88);
}

// Files on disk. Expected numbers were worked out from each file's header fields read with
// Python's struct module, by the rules: for a placeable file, box and units per inch give the
// size in 0.01 mm, then pixels at 96 per inch (or on the 1024 x 768 px, 271 x 203 mm device when
// units per inch are 0); for an enhanced file, the frame and the device fields at offsets 72-87.
TEST(MetafileReader, MeasuresFixtureFiles) {
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      // Pillow: box 0,0,1369,1369 at 1200/inch -> 2898 hundredths -> 109.5 -> 110.
      {"pillow_drawing.wmf", "110 x 110"},
      // Pillow's .emf: frame 0,0,2899,2899; 10205 x 13181 px over 216 x 279 mm.
      {"pillow_drawing_emf.wmf", "1370 x 1370"},
      // libwmf: box -1082,714,682,2361 at 1000/inch -> 4481 x 4183 hundredths.
      {"libwmf_arrow01.wmf", "169 x 158"},
      // libwmf: box -4,-4,218,37 at 96/inch -> 5874 x 1085 hundredths.
      {"libwmf_formula1.wmf", "222 x 41"},
      // libwmf: a standard metafile with no placeable header.
      {"libwmf_p0000016.wmf", kInvalid.c_str()},
      // MathType equation: box 0,0,288,320 at 2308/inch -> 317 x 352 hundredths.
      {"wmfemfviewer_image3.wmf", "12 x 13"},
      // libemf2svg: frame 211,211,6275,3780 on 1024 x 768 px, 270 x 203 mm.
      {"libemf2svg_test-023_emf.wmf", "230 x 135"},
      // Header record of 128 bytes; frame 0,0,16799,20160 on 1280 x 800 px, 320 x 240 mm.
      {"libemf2svg_test-030_emf.wmf", "672 x 672"},
      // Frame 2313,-22219,10188,-16094 (negative top and bottom); header record of 116 bytes.
      {"libemf2svg_test-152_emf.wmf", "252 x 196"},
      // Size field 33716 in a file of 44956 bytes: the rest is ignored. Frame 0,0,841,232 on
      // 1600 x 1200 px, 410 x 307 mm.
      {"libemf2svg_test-182_emf.wmf", "33 x 9"},
      // Fuzzed: header record size 59296 in a metafile of 1444 bytes.
      {"libemf2svg_bad_corrupted_215338_emf.wmf", kInvalid.c_str()},

      // Crafted files, one rule each.
      {"empty.wmf", kInvalid.c_str()},
      {"short21.wmf", kInvalid.c_str()},
      {"header_only.wmf", kInvalid.c_str()},
      {"standard_only.wmf", kInvalid.c_str()},
      {"key_wrong.wmf", kInvalid.c_str()},
      {"checksum_flipped.wmf", kInvalid.c_str()},       // lowest checksum bit
      {"checksum_flipped_high.wmf", kInvalid.c_str()},  // highest checksum bit
      {"gif_named.wmf", kInvalid.c_str()},
      {"bmp_named.wmf", kInvalid.c_str()},
      {"jpeg_named.wmf", kInvalid.c_str()},
      {"Pic.Wmf", "192 x 96"},  // box 0,0,2880,1440 at 1440/inch
      // Standard header record behind a valid placeable header (box 0,0,1440,720 at 1440).
      {"body_type2.wmf", "96 x 48"},
      {"body_version100.wmf", "96 x 48"},
      {"body_header_only.wmf", "96 x 48"},  // header record, no further record
      {"body_no_eof.wmf", "96 x 48"},       // records after the header are not checked
      {"body_type3.wmf", kInvalid.c_str()},
      {"body_hsize8.wmf", kInvalid.c_str()},
      {"body_version200.wmf", kInvalid.c_str()},
      {"body_10_bytes.wmf", kInvalid.c_str()},  // header record cut short
      {"body_garbage.wmf", kInvalid.c_str()},
      {"body_emf.wmf", kInvalid.c_str()},  // an enhanced metafile behind the placeable header
      // Bounding boxes and rounding.
      {"box1440x720_upi1440.wmf", "96 x 48"},
      {"box15_upi576.wmf", "2 x 2"},  // 66 hundredths -> 2.49
      {"box1_upi2540.wmf", "0 x 0"},  // 1 hundredth -> 0.04
      {"box_minus100_upi1440.wmf", "-7 x 96"},
      {"box_minus1_upi40.wmf", "-2 x 2"},            // -1 unit at 40/inch -> -63.5 -> -64 -> -2.42
      {"box300x200_upi0.wmf", "300 x 200"},          // 7938 x 5292 hundredths on the default device
      {"box_neg_origin_upi0.wmf", "1000 x 801"},     // 1000 x 800 units -> 26458 x 21167
      {"box_full_range_upi0.wmf", "65519 x 65600"},  // 65535 units -> 1733947 hundredths
      {"box_full_range_upi1.wmf", "6291360 x 6291360"},
      {"box_reversed_range_upi1.wmf", "-6291360 x -6291360"},
      {"box_upi1000_odd.wmf", "192 x 96"},  // box 13,-7,2011,997 -> 5075 x 2550
      {"box_upi65535.wmf", "44 x 29"},
      {"box_upi72.wmf", "853 x 640"},  // 640 x 480 at 72/inch -> 22578 x 16933
      {"box_upi96.wmf", "640 x 480"},
      {"box_empty.wmf", "0 x 0"},
      // Enhanced metafiles (frame 0,0,2540,1270 on 1024 x 768 px, 320 x 240 mm unless noted).
      {"emf_100_bytes.wmf", kInvalid.c_str()},  // too short for the enhanced test
      {"emf_101_bytes.wmf", "81 x 41"},
      {"emf_81x41.wmf", "81 x 41"},
      {"emf_as_emf_named.wmf", "1370 x 1370"},
      {"emf_1280x1024_at_338x270.wmf", "948 x 659"},  // frame 25033 x 17375
      {"emf_header108.wmf", "145 x 73"},              // 5080 x 2540 on 800 x 600 px, 280 x 210 mm
      {"emf_with_rectangle.wmf", "145 x 73"},
      {"emf_offset_frame.wmf", "146 x 219"},
      {"emf_negative_frame.wmf", "-81 x -41"},
      {"emf_negative_device_mm.wmf", "-81 x -41"},
      {"emf_half_rounding.wmf", "5 x 15"},  // 125 x 375 on 4 px per mm: exact, no half
      {"emf_half_rounding_negative.wmf", "-5 x -15"},
      {"emf_mm_width0.wmf", "-1 x 41"},
      {"emf_px_zero.wmf", "0 x 0"},
      {"emf_muldiv_overflow.wmf", "-1 x 768"},   // (2^31 - 1) * 1024 / 100
      {"emf_frame_wrap.wmf", "68719477 x 41"},   // edges -2 and 2^31 - 1
      {"emf_mm_times_100_wraps.wmf", "0 x 41"},  // 21474837 mm: 2540 * 1024 / 2147483700
      {"emf_no_eof.wmf", "81 x 41"},
      {"emf_trailing_bytes.wmf", "81 x 41"},        // size field 108 in 441 bytes
      {"emf_bad_record_size.wmf", "81 x 41"},       // records after the header are not checked
      {"emf_record_past_end.wmf", "81 x 41"},       //
      {"emf_bad_signature.wmf", kInvalid.c_str()},  // placeable path, no key
      {"emf_first_dword_2.wmf", kInvalid.c_str()},  //
      {"emf_header_size_40.wmf", kInvalid.c_str()},
      {"emf_size_field_0.wmf", kInvalid.c_str()},
      {"emf_size_field_96.wmf", kInvalid.c_str()},
      {"emf_size_exceeds_file.wmf", kReadError.c_str()},  // 200 in 108 bytes
      {"emf_size_huge.wmf", kReadError.c_str()},          // 0xFFFFFFF0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Measure(test::Fixture(std::string("wmf/") + c.file)), c.expected) << c.file;
  }
}

}  // namespace
}  // namespace ostrabel
