// AVIF through its boxes, as the decoder in Chromium parses them: ftyp first, then meta (the
// primary item, its type, its place in the file and its properties) and, for a sequence, moov.
// Every box walk moves forward box by box and stays inside its parent; the picture's coded
// bytes are never read.
#include "imaging/avif_reader.h"

#include <cstdint>
#include <vector>

#include "common/byte_order.h"
#include "imaging/browser_limit.h"
#include "imaging/forward_reader.h"

namespace ostrabel {
namespace {

constexpr uint32_t Type(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[3]));
}

// Boxes, entries and associations looked at, at most, in any one list: far beyond any real
// file, small enough that a crafted one settles at once.
constexpr uint32_t kMaxBoxes = 4096;
constexpr uint32_t kMaxEntries = 65536;
// The decoder's limits: no side over 32768, no more pixels than 16384 x 16384.
constexpr uint64_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = uint64_t{16384} * 16384;

struct Box {
  uint32_t type = 0;
  int64_t payload = 0;  // where the box's content starts
  int64_t end = 0;      // where the box ends
};

uint64_t BigEndian(const unsigned char* p, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

class AvifWalk {
 public:
  explicit AvifWalk(ForwardReader& reader) : reader_(reader) {}
  std::optional<PictureSize> Run();

 private:
  // The box at `at`, which must end by `parentEnd`; false for a box too short for its header,
  // of size 0, or reaching past its parent.
  bool BoxAt(int64_t at, int64_t parentEnd, Box& box);
  bool Bytes(int64_t at, void* out, size_t n) { return reader_.MoveTo(at) && reader_.Read(out, n); }
  // A full box's version and flags.
  bool VersionAndFlags(const Box& box, uint8_t& version, uint32_t& flags);
  bool Meta(const Box& meta);
  bool ItemInfo(const Box& iinf);
  bool ItemLocation(const Box& iloc);
  bool Properties(const Box& iprp);
  bool Associations(const Box& ipma, uint32_t propertyCount);
  std::optional<PictureSize> Track(const Box& moov);
  std::optional<PictureSize> ItemSize();

  ForwardReader& reader_;
  bool havePrimary_ = false;
  uint32_t primary_ = 0;
  uint32_t primaryType_ = 0;
  bool primaryLocated_ = false;
  bool primaryInFile_ = true;
  std::vector<uint32_t> primaryProperties_;  // 1-based indices into ipco, in ipma order
  bool haveSize_ = false;
  uint64_t width_ = 0;
  uint64_t height_ = 0;
  bool haveClap_ = false;
  int32_t clap_[8] = {};
  uint8_t rotation_ = 0;
};

bool AvifWalk::BoxAt(int64_t at, int64_t parentEnd, Box& box) {
  unsigned char header[16];
  if (parentEnd - at < 8 || !Bytes(at, header, 8)) return false;
  uint64_t size = BigEndian32(header);
  box.type = BigEndian32(header + 4);
  int64_t headerBytes = 8;
  if (size == 1) {
    if (parentEnd - at < 16 || !Bytes(at + 8, header + 8, 8)) return false;
    size = BigEndian(header + 8, 8);
    headerBytes = 16;
  }
  if (size < static_cast<uint64_t>(headerBytes) || size > static_cast<uint64_t>(parentEnd - at)) {
    return false;
  }
  box.payload = at + headerBytes;
  box.end = at + static_cast<int64_t>(size);
  return true;
}

bool AvifWalk::VersionAndFlags(const Box& box, uint8_t& version, uint32_t& flags) {
  unsigned char field[4];
  if (box.end - box.payload < 4 || !Bytes(box.payload, field, 4)) return false;
  version = field[0];
  flags = static_cast<uint32_t>(BigEndian(field + 1, 3));
  return true;
}

bool AvifWalk::ItemInfo(const Box& iinf) {
  uint8_t version;
  uint32_t flags;
  if (!VersionAndFlags(iinf, version, flags)) return false;
  const size_t countBytes = version == 0 ? 2 : 4;
  unsigned char field[4];
  if (iinf.end - iinf.payload < 4 + static_cast<int64_t>(countBytes) ||
      !Bytes(iinf.payload + 4, field, countBytes)) {
    return false;
  }
  const uint64_t count = BigEndian(field, countBytes);
  if (count > kMaxEntries) return false;
  int64_t at = iinf.payload + 4 + static_cast<int64_t>(countBytes);
  for (uint64_t i = 0; i < count; ++i) {
    Box infe;
    if (!BoxAt(at, iinf.end, infe) || infe.type != Type("infe")) return false;
    uint8_t infeVersion;
    uint32_t infeFlags;
    if (!VersionAndFlags(infe, infeVersion, infeFlags)) return false;
    if (infeVersion >= 2) {
      const size_t idBytes = infeVersion == 2 ? 2 : 4;
      unsigned char entry[10];
      const size_t need = idBytes + 2 + 4;  // item ID, protection index, item type
      if (infe.end - infe.payload < 4 + static_cast<int64_t>(need) ||
          !Bytes(infe.payload + 4, entry, need)) {
        return false;
      }
      if (havePrimary_ && BigEndian(entry, idBytes) == primary_) {
        primaryType_ = BigEndian32(entry + idBytes + 2);
      }
    }
    at = infe.end;
  }
  return true;
}

bool AvifWalk::ItemLocation(const Box& iloc) {
  uint8_t version;
  uint32_t flags;
  if (!VersionAndFlags(iloc, version, flags) || version > 2) return false;
  int64_t at = iloc.payload + 4;
  // A big-endian number of `bytes` bytes (0 to 8) at `at`, which moves past it; 0 bytes give 0.
  auto number = [&](size_t bytes, uint64_t& value) {
    unsigned char field[8];
    value = 0;
    if (bytes == 0) return true;
    if (!Bytes(at, field, bytes)) return false;
    value = BigEndian(field, bytes);
    at += static_cast<int64_t>(bytes);
    return true;
  };
  uint64_t sizes;
  if (!number(2, sizes)) return false;
  const size_t offsetBytes = (sizes >> 12) & 15;
  const size_t lengthBytes = (sizes >> 8) & 15;
  const size_t baseBytes = (sizes >> 4) & 15;
  const size_t indexBytes = version >= 1 ? sizes & 15 : 0;
  for (size_t bytes : {offsetBytes, lengthBytes, baseBytes, indexBytes}) {
    if (bytes != 0 && bytes != 4 && bytes != 8) return false;
  }
  const size_t idBytes = version < 2 ? 2 : 4;
  uint64_t items;
  if (!number(idBytes, items) || items > kMaxEntries) return false;
  for (uint64_t i = 0; i < items; ++i) {
    uint64_t item, method = 0, base, extents;
    if (at >= iloc.end || !number(idBytes, item)) return false;
    if (version >= 1) {
      if (!number(2, method)) return false;
      method &= 15;
    }
    at += 2;  // data reference index
    if (!number(baseBytes, base) || !number(2, extents)) return false;
    for (uint64_t e = 0; e < extents; ++e) {
      at += static_cast<int64_t>(indexBytes);
      uint64_t offset, length;
      if (!number(offsetBytes, offset) || !number(lengthBytes, length) || at > iloc.end) {
        return false;
      }
      // The primary picture's bytes in the file must all be there: a file cut before them shows
      // nothing.
      if (havePrimary_ && item == primary_ && method == 0) {
        const uint64_t file = static_cast<uint64_t>(reader_.FileSize());
        if (base > file || offset > file - base || length > file - base - offset) {
          primaryInFile_ = false;
        }
      }
    }
    if (havePrimary_ && item == primary_) primaryLocated_ = true;
  }
  return at <= iloc.end;
}

bool AvifWalk::Associations(const Box& ipma, uint32_t propertyCount) {
  uint8_t version;
  uint32_t flags;
  if (!VersionAndFlags(ipma, version, flags)) return false;
  unsigned char field[8];
  int64_t at = ipma.payload + 4;
  if (!Bytes(at, field, 4)) return false;
  at += 4;
  const uint64_t entries = BigEndian32(field);
  if (entries > kMaxEntries) return false;
  const size_t idBytes = version < 1 ? 2 : 4;
  const size_t indexBytes = (flags & 1) ? 2 : 1;
  for (uint64_t i = 0; i < entries; ++i) {
    if (!Bytes(at, field, idBytes + 1)) return false;
    const uint64_t item = BigEndian(field, idBytes);
    const uint32_t count = field[idBytes];
    at += static_cast<int64_t>(idBytes) + 1;
    for (uint32_t a = 0; a < count; ++a) {
      if (!Bytes(at, field, indexBytes)) return false;
      at += static_cast<int64_t>(indexBytes);
      // The top bit marks the property essential; the rest is its 1-based index, 0 for none.
      const uint32_t index =
          static_cast<uint32_t>(BigEndian(field, indexBytes)) & (indexBytes == 2 ? 0x7FFF : 0x7F);
      if (index > propertyCount) return false;
      if (index != 0 && havePrimary_ && item == primary_) primaryProperties_.push_back(index);
    }
    if (at > ipma.end) return false;
  }
  return true;
}

bool AvifWalk::Properties(const Box& iprp) {
  Box ipco{}, ipma{};
  bool haveIpco = false, haveIpma = false;
  int64_t at = iprp.payload;
  for (uint32_t n = 0; at < iprp.end; ++n) {
    Box box;
    if (n == kMaxBoxes || !BoxAt(at, iprp.end, box)) return false;
    if (box.type == Type("ipco") && !haveIpco) {
      ipco = box;
      haveIpco = true;
    } else if (box.type == Type("ipma") && !haveIpma) {
      ipma = box;
      haveIpma = true;
    }
    at = box.end;
  }
  if (!haveIpco) return false;
  // The properties' places, in order: ipma refers to them by number.
  std::vector<Box> properties;
  for (at = ipco.payload; at < ipco.end;) {
    Box box;
    if (properties.size() == kMaxBoxes || !BoxAt(at, ipco.end, box)) return false;
    properties.push_back(box);
    at = box.end;
  }
  if (haveIpma && !Associations(ipma, static_cast<uint32_t>(properties.size()))) return false;
  // The primary item's own properties, the first of each kind as they are associated.
  for (const uint32_t index : primaryProperties_) {
    const Box& property = properties[index - 1];
    unsigned char data[36];
    const int64_t length = property.end - property.payload;
    if (property.type == Type("ispe") && !haveSize_) {
      if (length < 12 || !Bytes(property.payload, data, 12)) return false;
      width_ = BigEndian32(data + 4);
      height_ = BigEndian32(data + 8);
      haveSize_ = true;
    } else if (property.type == Type("clap") && !haveClap_) {
      if (length < 32 || !Bytes(property.payload, data, 32)) return false;
      for (int i = 0; i < 8; ++i) clap_[i] = static_cast<int32_t>(BigEndian32(data + 4 * i));
      haveClap_ = true;
    } else if (property.type == Type("irot") && rotation_ == 0) {
      if (length < 1 || !Bytes(property.payload, data, 1)) return false;
      rotation_ = static_cast<uint8_t>(data[0] & 3);
    }
  }
  return true;
}

bool AvifWalk::Meta(const Box& meta) {
  uint8_t version;
  uint32_t flags;
  if (!VersionAndFlags(meta, version, flags)) return false;
  // pitm first, as the other boxes are read for the item it names.
  Box boxes[5] = {};  // hdlr, pitm, iinf, iloc, iprp
  constexpr uint32_t kWanted[5] = {Type("hdlr"), Type("pitm"), Type("iinf"), Type("iloc"),
                                   Type("iprp")};
  bool have[5] = {};
  int64_t at = meta.payload + 4;
  for (uint32_t n = 0; at < meta.end; ++n) {
    Box box;
    if (n == kMaxBoxes || !BoxAt(at, meta.end, box)) return false;
    for (int i = 0; i < 5; ++i) {
      if (box.type != kWanted[i]) continue;
      if (have[i]) return false;  // a second box of these kinds is an error
      boxes[i] = box;
      have[i] = true;
    }
    at = box.end;
  }
  unsigned char field[12];
  if (!have[0] || boxes[0].end - boxes[0].payload < 12 || !Bytes(boxes[0].payload, field, 12) ||
      BigEndian32(field + 8) != Type("pict")) {
    return false;
  }
  if (!have[1] || !VersionAndFlags(boxes[1], version, flags)) return false;
  const size_t idBytes = version == 0 ? 2 : 4;
  if (boxes[1].end - boxes[1].payload < 4 + static_cast<int64_t>(idBytes) ||
      !Bytes(boxes[1].payload + 4, field, idBytes)) {
    return false;
  }
  primary_ = static_cast<uint32_t>(BigEndian(field, idBytes));
  havePrimary_ = true;
  if (!have[2] || !ItemInfo(boxes[2])) return false;
  if (have[3] && !ItemLocation(boxes[3])) return false;
  return have[4] && Properties(boxes[4]);
}

std::optional<PictureSize> AvifWalk::Track(const Box& moov) {
  int64_t at = moov.payload;
  for (uint32_t n = 0; at < moov.end; ++n) {
    Box box;
    if (n == kMaxBoxes || !BoxAt(at, moov.end, box)) return std::nullopt;
    if (box.type == Type("trak")) {
      for (int64_t inner = box.payload; inner < box.end;) {
        Box tkhd;
        if (!BoxAt(inner, box.end, tkhd)) return std::nullopt;
        if (tkhd.type == Type("tkhd")) {
          uint8_t version;
          uint32_t flags;
          if (!VersionAndFlags(tkhd, version, flags)) return std::nullopt;
          // Width and height, 16.16 fixed point, close the box after times, IDs and a matrix.
          const int64_t sizeAt = tkhd.payload + 4 + (version == 1 ? 84 : 72);
          unsigned char size[8];
          if (tkhd.end - sizeAt < 8 || !Bytes(sizeAt, size, 8)) return std::nullopt;
          width_ = BigEndian32(size) >> 16;
          height_ = BigEndian32(size + 4) >> 16;
          if (width_ == 0 || height_ == 0 || width_ > kMaxSide || height_ > kMaxSide ||
              width_ * height_ > kMaxPixels || !WithinBrowserPixelLimit(width_, height_)) {
            return std::nullopt;
          }
          return PictureSize{static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
        }
        inner = tkhd.end;
      }
      return std::nullopt;
    }
    at = box.end;
  }
  return std::nullopt;
}

std::optional<PictureSize> AvifWalk::ItemSize() {
  if (primaryType_ != Type("av01") && primaryType_ != Type("grid")) return std::nullopt;
  if (!primaryLocated_ || !primaryInFile_ || !haveSize_) return std::nullopt;
  if (width_ == 0 || height_ == 0 || width_ > kMaxSide || height_ > kMaxSide ||
      width_ * height_ > kMaxPixels) {
    return std::nullopt;
  }
  uint64_t width = width_, height = height_;
  if (haveClap_) {
    // clap: width, height, horizontal and vertical offset of the aperture's centre, each a
    // fraction. Chromium applies it only when the aperture starts at the top left corner.
    const int64_t widthN = clap_[0], widthD = clap_[1], heightN = clap_[2], heightD = clap_[3];
    const int64_t horizontalN = clap_[4], horizontalD = clap_[5];
    const int64_t verticalN = clap_[6], verticalD = clap_[7];
    if (widthD > 0 && heightD > 0 && horizontalD > 0 && verticalD > 0 && widthN > 0 &&
        heightN > 0 && widthN % widthD == 0 && heightN % heightD == 0) {
      const int64_t clapWidth = widthN / widthD, clapHeight = heightN / heightD;
      // The aperture's left edge is horizontal + (width - clapWidth) / 2: zero when twice the
      // offset's numerator balances (width - clapWidth) times its denominator.
      const bool atLeft =
          2 * horizontalN + (static_cast<int64_t>(width) - clapWidth) * horizontalD == 0;
      const bool atTop =
          2 * verticalN + (static_cast<int64_t>(height) - clapHeight) * verticalD == 0;
      if (atLeft && atTop && clapWidth <= static_cast<int64_t>(width) &&
          clapHeight <= static_cast<int64_t>(height)) {
        width = static_cast<uint64_t>(clapWidth);
        height = static_cast<uint64_t>(clapHeight);
      }
    }
  }
  if (!WithinBrowserPixelLimit(width, height)) return std::nullopt;
  if (rotation_ == 1 || rotation_ == 3)
    return PictureSize{static_cast<int32_t>(height), static_cast<int32_t>(width)};
  return PictureSize{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

std::optional<PictureSize> AvifWalk::Run() {
  const int64_t end = reader_.End();
  Box ftyp;
  if (!BoxAt(0, end, ftyp) || ftyp.type != Type("ftyp")) return std::nullopt;
  // Major brand, minor version, compatible brands: avif or avis must be among the brands.
  unsigned char brand[4];
  if (ftyp.end - ftyp.payload < 8 || !Bytes(ftyp.payload, brand, 4)) return std::nullopt;
  const uint32_t major = BigEndian32(brand);
  bool avif = major == Type("avif") || major == Type("avis");
  for (int64_t at = ftyp.payload + 8; !avif && ftyp.end - at >= 4; at += 4) {
    if (!Bytes(at, brand, 4)) return std::nullopt;
    avif = BigEndian32(brand) == Type("avif") || BigEndian32(brand) == Type("avis");
  }
  if (!avif) return std::nullopt;

  bool haveMeta = false, metaGood = false;
  Box moov{};
  bool haveMoov = false;
  int64_t at = ftyp.end;
  for (uint32_t n = 0; at < end && n < kMaxBoxes; ++n) {
    Box box;
    // A box cut by the end of the file ends the walk: what it would hold is not there.
    if (!BoxAt(at, end, box)) break;
    if (box.type == Type("meta")) {
      if (haveMeta) return std::nullopt;
      haveMeta = true;
      metaGood = Meta(box);
      if (!metaGood) return std::nullopt;
    } else if (box.type == Type("moov") && !haveMoov) {
      moov = box;
      haveMoov = true;
    }
    at = box.end;
  }
  // An image sequence by its major brand is shown from its track.
  if (major == Type("avis") && haveMoov) return Track(moov);
  if (!metaGood) return std::nullopt;
  return ItemSize();
}

}  // namespace

std::optional<PictureSize> ReadAvifSize(ByteSource& source) {
  ForwardReader reader(source);
  return AvifWalk(reader).Run();
}

}  // namespace ostrabel
