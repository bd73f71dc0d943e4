// The AVIF reader on files built box by box: the primary item's properties, and boxes crafted to
// loop, overrun, or count past what the file holds. What Chromium shows for real files is held
// by browser_sizes_test.
#include "imaging/avif_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/picture_builders.h"

namespace ostrabel {
namespace {

// Writes the value most significant byte first, as every size and field in these boxes is stored;
// Big32(0x01020304) gives the bytes 01 02 03 04.
std::string Big32(uint32_t value) {
  return std::string{static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
                     static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Big16(uint16_t value) {
  return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// The size counts the 8-byte header of size and type as well as the payload, so an empty payload
// makes a box of exactly 8 bytes.
std::string Box(const std::string& type, const std::string& payload) {
  return Big32(static_cast<uint32_t>(8 + payload.size())) + type + payload;
}

// Prepends a zero version byte and three zero flag bytes, so every box built through here is
// version 0; other versions must be written by hand with Box.
std::string FullBox(const std::string& type, const std::string& payload) {
  return Box(type, std::string(4, '\0') + payload);
}

std::string Ispe(uint32_t width, uint32_t height) {
  return FullBox("ispe", Big32(width) + Big32(height));
}

// Builds a minimal AVIF file whose primary item 1 has every entry of properties associated with
// it, in order, and whose coded data is a run of filler bytes in mdat.
struct Avif {
  std::string major = "avif";
  std::vector<std::string> properties = {Ispe(40, 20)};
  std::string ipma;    // replaces the associations of item 1 with every property
  std::string inMeta;  // more boxes at the end of meta
  uint32_t mdatBytes = 16;

  std::string Bytes() const {
    // The major brand, a zero minor version, then mif1 and the major brand again as compatible
    // brands, so changing major removes avif from the file entirely.
    const std::string ftyp = Box("ftyp", major + std::string(4, '\0') + "mif1" + major);
    std::string associations;
    // One byte per association holding the property's 1-based index in ipco with the essential bit
    // clear; three properties give 01 02 03.
    for (size_t i = 0; i < properties.size(); ++i) {
      associations.push_back(static_cast<char>(i + 1));
    }
    const std::string hdlr = FullBox("hdlr", std::string(4, '\0') + "pict" + std::string(13, '\0'));
    const std::string pitm = FullBox("pitm", Big16(1));
    // An infe of version 2, written with Box because FullBox only writes version 0, declaring item
    // 1 of type av01 with an empty name.
    const std::string iinf =
        FullBox("iinf", Big16(1) + Box("infe", std::string(1, '\x02') + std::string(3, '\0') +
                                                   Big16(1) + Big16(0) + "av01" + '\0'));
    std::string ipco;
    for (const std::string& property : properties) ipco += property;
    // Version 0 ipma: one entry, item 1 in 16 bits, then the association count and the indexes.
    const std::string ipmaBox =
        ipma.empty() ? FullBox("ipma", Big32(1) + Big16(1) +
                                           std::string(1, static_cast<char>(properties.size())) +
                                           associations)
                     : ipma;
    const std::string iprp = Box("iprp", Box("ipco", ipco) + ipmaBox);
    auto meta = [&](uint32_t offset) {
      // Item 1 gets a single extent at offset with four-byte offset and length fields, so meta's
      // size does not depend on the offset's value.
      const std::string iloc =
          FullBox("iloc", std::string("\x44\x00", 2) + Big16(1) + Big16(1) + Big16(0) + Big16(1) +
                              Big32(offset) + Big32(mdatBytes));
      return FullBox("meta", hdlr + pitm + iloc + iinf + iprp + inMeta);
    };
    // meta is built once with offset 0 only to learn its size; ftyp plus meta plus the 8-byte mdat
    // header then lands exactly on mdat's first payload byte.
    const uint32_t offset = static_cast<uint32_t>(ftyp.size() + meta(0).size() + 8);
    return ftyp + meta(offset) + Big32(8 + mdatBytes) + "mdat" + std::string(mdatBytes, '\x5A');
  }
};

std::optional<PictureSize> Read(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return ReadAvifSize(source);
}

// Each clean-aperture field is a numerator then a denominator, with width and height over 1 and
// the vertical offset 0/1. With ispe 40 wide, width 30 and horizontal offset -5 put the left edge
// at (40-1)/2 - 5 - (30-1)/2 = 0.
std::string Clap(int32_t width, int32_t height, int32_t horizontalN, int32_t horizontalD) {
  return Box("clap", Big32(static_cast<uint32_t>(width)) + Big32(1) +
                         Big32(static_cast<uint32_t>(height)) + Big32(1) +
                         Big32(static_cast<uint32_t>(horizontalN)) +
                         Big32(static_cast<uint32_t>(horizontalD)) + Big32(0) + Big32(1));
}

TEST(AvifReaderTest, ThePrimaryItemsPropertiesDecide) {
  struct Case {
    std::string name;
    std::vector<std::string> properties;
    std::optional<PictureSize> size;
  } cases[] = {
      {"ispe", {Ispe(40, 20)}, PictureSize{40, 20}},
      {"irot 1 swaps", {Ispe(40, 20), Box("irot", "\x01")}, PictureSize{20, 40}},
      {"irot 2 does not", {Ispe(40, 20), Box("irot", "\x02")}, PictureSize{40, 20}},
      {"irot 3 swaps", {Ispe(40, 20), Box("irot", "\x03")}, PictureSize{20, 40}},
      {"imir changes nothing", {Ispe(40, 20), Box("imir", "\x01")}, PictureSize{40, 20}},
      {"clap from the top left", {Ispe(40, 20), Clap(30, 20, -5, 1)}, PictureSize{30, 20}},
      {"clap from the top left, then irot",
       {Ispe(40, 20), Clap(30, 20, -5, 1), Box("irot", "\x01")},
       PictureSize{20, 30}},
      {"centred clap is not applied", {Ispe(40, 20), Clap(30, 20, 0, 1)}, PictureSize{40, 20}},
      {"clap with a zero denominator", {Ispe(40, 20), Clap(30, 20, -5, 0)}, PictureSize{40, 20}},
      {"first ispe associated wins", {Ispe(40, 20), Ispe(80, 40)}, PictureSize{40, 20}},
      {"no ispe", {Box("irot", "\x01")}, std::nullopt},
      {"ispe of zeros", {Ispe(0, 0)}, std::nullopt},
      {"side over 32768", {Ispe(32769, 2)}, std::nullopt},
      {"more pixels than 16384 squared", {Ispe(16385, 16384)}, std::nullopt},
  };
  for (const Case& c : cases) {
    Avif file;
    file.properties = c.properties;
    EXPECT_EQ(Read(file.Bytes()), c.size) << c.name;
  }
}

TEST(AvifReaderTest, BrandsThatAreNotAvifAreNotRead) {
  Avif heif;
  heif.major = "heic";
  EXPECT_EQ(Read(heif.Bytes()), std::nullopt);
  EXPECT_EQ(Read(Avif{}.Bytes()), (PictureSize{40, 20}));
}

TEST(AvifReaderTest, CraftedBoxesSettleWithoutAPicture) {
  // Thousands of empty boxes in meta: each moves the walk on 8 bytes, and the cap ends it.
  Avif loops;
  for (int i = 0; i < 5000; ++i) loops.inMeta += Box("free", "");
  EXPECT_EQ(Read(loops.Bytes()), std::nullopt);
  // A box shorter than its own header, and one longer than its parent.
  Avif tooShort;
  tooShort.inMeta = Big32(4) + "free";
  EXPECT_EQ(Read(tooShort.Bytes()), std::nullopt);
  Avif tooLong;
  tooLong.inMeta = Big32(0x7FFFFFFF) + "free";
  EXPECT_EQ(Read(tooLong.Bytes()), std::nullopt);
  // Associations: an index past the properties, and a count of entries no file holds.
  Avif pastProperties;
  // The entry lists two associations, index 1 and index 5, where only one property exists.
  pastProperties.ipma = FullBox("ipma", Big32(1) + Big16(1) + "\x02\x01\x05");
  EXPECT_EQ(Read(pastProperties.Bytes()), std::nullopt);
  Avif countless;
  // The entry count claims 0xFFFFFFFF entries while the box holds only one.
  countless.ipma = FullBox("ipma", Big32(0xFFFFFFFF) + Big16(1) + "\x01\x01");
  EXPECT_EQ(Read(countless.Bytes()), std::nullopt);
  // Version 1 associations name items in 32 bits.
  Avif wideIds;
  // The version byte 1 is written by hand, so item ID 1 follows the 32-bit entry count in 32 bits
  // of its own.
  wideIds.ipma = Box("ipma", std::string("\x01\0\0\0", 4) + Big32(1) + Big32(1) + "\x01\x01");
  EXPECT_EQ(Read(wideIds.Bytes()), (PictureSize{40, 20}));
  // Every prefix gives the size or nothing.
  const std::string whole = Avif{}.Bytes();
  // Every length short of the whole file, down to 0, must give no size.
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_EQ(Read(whole.substr(0, length)), std::nullopt) << length;
  }
}

TEST(AvifReaderTest, TheCodedPictureIsNeverRead) {
  Avif file;
  // A 1 MiB mdat payload: the size must come from the boxes before it, with no read reaching past
  // the first 4096 bytes.
  file.mdatBytes = 1 << 20;
  const std::string bytes = file.Bytes();
  MemoryByteSource memory(bytes);
  test::CountingSource counted(memory);
  EXPECT_EQ(ReadAvifSize(counted), (PictureSize{40, 20}));
  EXPECT_LE(counted.furthestEnd, 4096);
  EXPECT_LE(counted.bytesAsked, 4096u);
}

}  // namespace
}  // namespace ostrabel
