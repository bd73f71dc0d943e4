// PNG: the signature, IHDR and its checksum, then chunk headers up to the first IDAT, each chunk
// skipped by its length. Only an eXIf chunk is read on the way, to check it and take its
// orientation.
#include "imaging/png_reader.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/byte_order.h"
#include "imaging/browser_limit.h"
#include "imaging/exif.h"
#include "imaging/forward_reader.h"

namespace ostrabel {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kIhdrLength = 13;
constexpr uint32_t kMaxLength = 0x7FFFFFFF;  // chunk lengths and sizes are 31-bit
constexpr uint32_t kMaxSide = 1000000;       // the decoder's limit on either side
constexpr int kMaxChunks = 4096;             // chunks before the first IDAT, at most
// How much of an eXIf chunk is kept for its orientation, which stands in the first directory.
constexpr size_t kExifKept = 4096;

uint32_t Type(const char (&name)[5]) {
  return BigEndian32(reinterpret_cast<const unsigned char*>(name));
}

// The CRC-32 of PNG chunks.
class Crc {
 public:
  void Add(const unsigned char* bytes, size_t n) {
    static const std::array<uint32_t, 256> kTable = [] {
      std::array<uint32_t, 256> table{};
      for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
      }
      return table;
    }();
    for (size_t i = 0; i < n; ++i) value_ = kTable[(value_ ^ bytes[i]) & 0xFF] ^ (value_ >> 8);
  }
  uint32_t Value() const { return value_ ^ 0xFFFFFFFFu; }

 private:
  uint32_t value_ = 0xFFFFFFFFu;
};

// Whether a bit depth is one the colour type allows.
bool SoundDepth(uint8_t colour, uint8_t depth) {
  switch (colour) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// An eXIf chunk's orientation when its checksum holds (the chunk's header already read), else 0.
// The chunk is read through in pieces; only its start is kept.
ExifFacts ReadExifChunk(ForwardReader& reader, uint32_t length, const unsigned char* type) {
  Crc crc;
  crc.Add(type, 4);
  unsigned char kept[kExifKept];
  unsigned char piece[ForwardReader::kWindowBytes];
  uint32_t done = 0;
  while (done < length) {
    const size_t take = length - done < sizeof piece ? length - done : sizeof piece;
    if (!reader.Read(piece, take)) return {};
    crc.Add(piece, take);
    if (done < kExifKept) {
      std::memcpy(kept + done, piece, take < kExifKept - done ? take : kExifKept - done);
    }
    done += static_cast<uint32_t>(take);
  }
  unsigned char stored[4];
  if (!reader.Read(stored, 4) || BigEndian32(stored) != crc.Value()) return {};
  return ReadExif(kept, length < kExifKept ? length : kExifKept);
}

}  // namespace

std::optional<PictureSize> ReadPngSize(ByteSource& source) {
  ForwardReader reader(source);
  unsigned char head[8 + 8 + kIhdrLength + 4];
  if (!reader.Read(head, sizeof head) || std::memcmp(head, kSignature, 8) != 0) {
    return std::nullopt;
  }
  const unsigned char* ihdr = head + 16;
  if (BigEndian32(head + 8) != kIhdrLength || BigEndian32(head + 12) != Type("IHDR")) {
    return std::nullopt;
  }
  Crc crc;
  crc.Add(head + 12, 4 + kIhdrLength);
  if (BigEndian32(ihdr + kIhdrLength) != crc.Value()) return std::nullopt;
  const uint32_t width = BigEndian32(ihdr);
  const uint32_t height = BigEndian32(ihdr + 4);
  const uint8_t depth = ihdr[8], colour = ihdr[9];
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      !WithinBrowserPixelLimit(width, height) || !SoundDepth(colour, depth) || ihdr[10] != 0 ||
      ihdr[11] != 0 || ihdr[12] > 1) {
    return std::nullopt;
  }

  ExifFacts exif;
  bool exifSeen = false;
  for (int chunks = 0; chunks < kMaxChunks; ++chunks) {
    unsigned char header[8];
    if (!reader.Read(header, sizeof header)) return std::nullopt;
    const uint32_t length = BigEndian32(header);
    const uint32_t type = BigEndian32(header + 4);
    if (length > kMaxLength || type == Type("IEND")) return std::nullopt;
    if (type == Type("IDAT")) {
      const PictureSize stored{static_cast<int32_t>(width), static_cast<int32_t>(height)};
      return ShownSize(stored, exif, false);
    }
    if (type == Type("eXIf") && !exifSeen) {
      exifSeen = true;
      exif = ReadExifChunk(reader, length, header + 4);
      continue;
    }
    if (!reader.Skip(uint64_t{length} + 4)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace ostrabel
