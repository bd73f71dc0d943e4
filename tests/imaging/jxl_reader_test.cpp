// The JPEG XL reader on headers written bit by bit: every SizeHeader form, the orientation, the
// metadata fields stepped over, and containers crafted to loop or run short. What Chromium shows
// for real files is held by browser_sizes_test.
#include "imaging/jxl_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/picture_builders.h"

namespace ostrabel {
namespace {

class Bits {
 public:
  Bits& Put(uint64_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) bits_.push_back((value >> i) & 1);
    return *this;
  }
  // SizeHeader's U32: 1 + Bits(9), 1 + Bits(13), 1 + Bits(18), 1 + Bits(30).
  Bits& Dimension(uint64_t value) {
    const unsigned widths[4] = {9, 13, 18, 30};
    for (unsigned selector = 0; selector < 4; ++selector) {
      if (value - 1 < (uint64_t{1} << widths[selector])) {
        return Put(selector, 2).Put(value - 1, widths[selector]);
      }
    }
    return *this;
  }
  std::string Bytes() const {
    std::string out((bits_.size() + 7) / 8, '\0');
    for (size_t i = 0; i < bits_.size(); ++i) {
      out[i / 8] = static_cast<char>(out[i / 8] | bits_[i] << (i % 8));
    }
    return out;
  }

 private:
  std::vector<int> bits_;
};

// A codestream: the signature, a SizeHeader written by `size`, then image metadata and
// transform data. `orientation` 0 writes all-default metadata.
std::string Codestream(const Bits& size, int orientation = 0) {
  Bits bits = size;
  if (orientation == 0) {
    bits.Put(1, 1);  // metadata all default
  } else {
    bits.Put(0, 1).Put(1, 1);  // not all default, extra fields
    bits.Put(orientation - 1, 3).Put(0, 3);
    bits.Put(0, 1).Put(0, 2);  // integer samples, 8 bits
    bits.Put(1, 1);            // 16-bit buffers suffice
    bits.Put(0, 2);            // no extra channels
    bits.Put(1, 1);            // XYB
    bits.Put(1, 1);            // colour encoding all default
    bits.Put(1, 1);            // tone mapping all default
    bits.Put(0, 2);            // no extensions
  }
  bits.Put(1, 1);  // transform data all default
  return "\xFF\x0A" + bits.Bytes() + std::string(16, '\0');
}

Bits Small(int width, int height) {
  return Bits().Put(1, 1).Put(height / 8 - 1, 5).Put(0, 3).Put(width / 8 - 1, 5);
}

Bits Large(uint64_t width, uint64_t height) {
  return Bits().Put(0, 1).Dimension(height).Put(0, 3).Dimension(width);
}

Bits Ratio(uint64_t height, unsigned ratio) {
  return Bits().Put(0, 1).Dimension(height).Put(ratio, 3);
}

std::optional<PictureSize> Read(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return ReadJxlSize(source);
}

TEST(JxlReaderTest, EveryFormOfTheSizeHeader) {
  struct Case {
    std::string name;
    Bits size;
    std::optional<PictureSize> expected;
  } cases[] = {
      {"small, smallest", Small(8, 8), PictureSize{8, 8}},
      {"small, largest", Small(256, 256), PictureSize{256, 256}},
      {"9 bits", Large(512, 1), PictureSize{512, 1}},
      {"13 bits", Large(8192, 513), PictureSize{8192, 513}},
      {"18 bits", Large(262144, 2), PictureSize{262144, 2}},
      {"30 bits past the browser's limit", Large(1u << 30, 1), std::nullopt},
      {"ratio 1:1", Ratio(20, 1), PictureSize{20, 20}},
      {"ratio 12:10", Ratio(20, 2), PictureSize{24, 20}},
      {"ratio 4:3", Ratio(20, 3), PictureSize{26, 20}},
      {"ratio 3:2", Ratio(20, 4), PictureSize{30, 20}},
      {"ratio 16:9", Ratio(9, 5), PictureSize{16, 9}},
      {"ratio 5:4", Ratio(20, 6), PictureSize{25, 20}},
      {"ratio 2:1", Ratio(20, 7), PictureSize{40, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(Codestream(c.size)), c.expected) << c.name;
}

TEST(JxlReaderTest, OrientationsFiveToEightSwap) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const PictureSize expected = orientation >= 5 ? PictureSize{20, 40} : PictureSize{40, 20};
    EXPECT_EQ(Read(Codestream(Large(40, 20), orientation)), expected) << orientation;
  }
}

TEST(JxlReaderTest, AHeaderCutShortGivesNothing) {
  const std::string whole = Codestream(Large(40, 20), 6);
  // The header takes 46 bits after the signature: every cut before its eighth byte loses part.
  for (size_t length = 0; length < 8; ++length) {
    EXPECT_EQ(Read(whole.substr(0, length)), std::nullopt) << length;
  }
  EXPECT_EQ(Read("\xFF\x0B" + whole.substr(2)), std::nullopt);
}

std::string Box(const std::string& type, const std::string& payload) {
  const uint32_t size = static_cast<uint32_t>(8 + payload.size());
  return std::string{static_cast<char>(size >> 24), static_cast<char>((size >> 16) & 0xFF),
                     static_cast<char>((size >> 8) & 0xFF), static_cast<char>(size & 0xFF)} +
         type + payload;
}

const std::string kSignature("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12);

TEST(JxlReaderTest, TheContainerCarriesTheCodestream) {
  const std::string codestream = Codestream(Large(40, 20));
  const std::string ftyp = Box("ftyp", "jxl " + std::string(4, '\0') + "jxl ");
  EXPECT_EQ(Read(kSignature + ftyp + Box("jxlc", codestream)), (PictureSize{40, 20}));
  // In parts, split inside the SizeHeader, with another box between them.
  EXPECT_EQ(Read(kSignature + ftyp + Box("jxlp", std::string(4, '\0') + codestream.substr(0, 3)) +
                 Box("Exif", "abcd") +
                 Box("jxlp", std::string("\x80\0\0\x01", 4) + codestream.substr(3))),
            (PictureSize{40, 20}));
  // No codestream box at all; a box shorter than its header.
  EXPECT_EQ(Read(kSignature + ftyp + Box("Exif", "abcd")), std::nullopt);
  EXPECT_EQ(Read(kSignature + ftyp + std::string("\0\0\0\x04jxlc", 8) + codestream), std::nullopt);
  // Thousands of empty boxes before the codestream: the walk moves on and stops at its cap.
  std::string empties;
  for (int i = 0; i < 5000; ++i) empties += Box("free", "");
  EXPECT_EQ(Read(kSignature + ftyp + empties + Box("jxlc", codestream)), std::nullopt);
}

TEST(JxlReaderTest, OnlyTheHeadersAreRead) {
  const std::string file = Codestream(Large(4000, 3000)) + std::string(1 << 20, '\x33');
  MemoryByteSource memory(file);
  test::CountingSource counted(memory);
  EXPECT_EQ(ReadJxlSize(counted), (PictureSize{4000, 3000}));
  EXPECT_LE(counted.furthestEnd, 4096);
}

}  // namespace
}  // namespace ostrabel
