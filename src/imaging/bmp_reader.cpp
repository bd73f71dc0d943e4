// Measures a bitmap from its headers and the file's length, refusing the files a bitmap loader
// refuses. Only the file header and the first 40 bytes of the bitmap header (12 for a core header)
// are read; the masks and the colour table are checked by length alone and the pixel data is
// never touched, so a picture of any size costs a few dozen bytes of reading.
#include "imaging/bmp_reader.h"

#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"
#include "common/errors.h"
#include "imaging/browser_limit.h"

namespace ostrabel {
namespace {

// File header: "BM", then fields the measurement does not use, 14 bytes in all.
constexpr uint64_t kFileHeaderSize = 14;
constexpr unsigned char kSignature[2] = {'B', 'M'};

// The bitmap header follows the file header and opens with its own size, which tells the two
// layouts apart. Field offsets count from the start of the bitmap header, size field included.
constexpr uint64_t kHeaderSizeFieldBytes = 4;
constexpr uint32_t kCoreHeaderSize = 12;  // OS/2-style header: 16-bit width and height
constexpr size_t kCoreWidthAt = 4;
constexpr size_t kCoreHeightAt = 6;
constexpr size_t kCorePlanesAt = 8;
constexpr size_t kCoreBitCountAt = 10;
constexpr uint32_t kInfoHeaderSize = 40;  // the smallest header with 32-bit width and height
constexpr size_t kInfoWidthAt = 4;
constexpr size_t kInfoHeightAt = 8;
constexpr size_t kInfoPlanesAt = 12;
constexpr size_t kInfoBitCountAt = 14;
constexpr size_t kInfoCompressionAt = 16;
constexpr size_t kInfoColoursUsedAt = 32;

// Three 32-bit colour masks follow a 40-byte header whose compression is bit fields.
constexpr uint64_t kMaskBytes = 12;
constexpr uint64_t kCoreColourEntryBytes = 3;  // blue, green, red
constexpr uint64_t kInfoColourEntryBytes = 4;  // blue, green, red, reserved
constexpr uint64_t kMaxColours = 256;
// Rows are stored padded to whole 32-bit words.
constexpr uint64_t kRowAlignmentBits = 32;
// The largest pixel store a bitmap may ask for; beyond it the picture cannot be created.
constexpr uint64_t kMaxPixelStore = uint64_t{1} << 31;

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;

struct BitmapHeader {
  bool core = false;
  int64_t width = 0;   // core: unsigned 16-bit; info: signed 32-bit
  int64_t height = 0;  // signed for info headers: negative means top row first
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = kCompressionNone;
  uint32_t coloursUsed = 0;
};

// True when the file holds `end` bytes. Sizes stay unsigned 64-bit so that header sizes and colour
// counts up to 0xFFFFFFFF cannot wrap.
bool FileHolds(const ByteSource& source, uint64_t end) {
  const int64_t size = source.Size();
  return size >= 0 && end <= static_cast<uint64_t>(size);
}

uint64_t DefaultColourCount(uint16_t bitCount) {
  switch (bitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// Whether the system would create a picture from this header. The reader never asks the system,
// on Windows either, so this is its own account of what the system refuses. Every refusal is
// "Bitmap ist ungültig": no system call is made, so EWin32Error never arises, and no screen device
// context is needed, so EOutOfResources never arises either.
bool SystemWouldCreate(const BitmapHeader& header) {
  switch (header.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  // Each compression fits only its own depths. Embedded JPEG and PNG (4 and 5) are meant for
  // printers, not for creating pictures on screen, so they count as unknown like any other value.
  switch (header.compression) {
    case kCompressionNone:
      break;
    case kCompressionRle8:
      if (header.bitCount != 8) return false;
      break;
    case kCompressionRle4:
      if (header.bitCount != 4) return false;
      break;
    case kCompressionBitFields:
      if (header.bitCount != 16 && header.bitCount != 32) return false;
      break;
    default:
      return false;
  }
  // Run-length data is decoded bottom-up only; top-down bitmaps cannot be compressed.
  if ((header.compression == kCompressionRle8 || header.compression == kCompressionRle4) &&
      header.height < 0) {
    return false;
  }
  if (header.width <= 0 || header.height == 0) return false;
  // Row bytes: width x depth rounded up to 32 bits. Width < 2^31 and depth <= 32 keep this below
  // 2^34; a row over the limit is refused before the multiplication, which then stays below 2^62.
  const uint64_t rowBits = static_cast<uint64_t>(header.width) * header.bitCount;
  const uint64_t rowBytes =
      (rowBits + kRowAlignmentBits - 1) / kRowAlignmentBits * (kRowAlignmentBits / 8);
  if (rowBytes > kMaxPixelStore) return false;
  const uint64_t rows =
      static_cast<uint64_t>(header.height < 0 ? -header.height : header.height);  // int64: no wrap
  return rowBytes * rows <= kMaxPixelStore;
}

// Why a bitmap is refused: the failure the loader raises for it.
enum class Refusal { kNone, kRead, kInvalid };

// The bitmap header after the file header: the core header or the first fields of a longer one.
// `headerEnd` gets where the header, by its own size field, ends; `refusal` why there is none.
BitmapHeader ReadHeader(ByteSource& source, uint64_t& headerEnd, Refusal& refusal) {
  // The header, with its size field, must lie wholly inside the file: a file that ends inside
  // either is a failed read. Only then is a header too short to carry its fields refused as an
  // invalid bitmap: its fields would be whatever followed it, not values the file states.
  uint8_t bitmapHeader[kInfoHeaderSize];
  if (source.ReadAt(kFileHeaderSize, bitmapHeader, kHeaderSizeFieldBytes) !=
      kHeaderSizeFieldBytes) {
    return refusal = Refusal::kRead, BitmapHeader{};
  }
  const uint32_t headerSize = LittleEndian32(bitmapHeader);
  headerEnd = kFileHeaderSize + headerSize;
  if (!FileHolds(source, headerEnd)) return refusal = Refusal::kRead, BitmapHeader{};

  BitmapHeader header;
  header.core = headerSize == kCoreHeaderSize;
  if (!header.core && headerSize < kInfoHeaderSize) {
    return refusal = Refusal::kInvalid, BitmapHeader{};
  }
  // The rest of the core header, or of the 40-byte header's fields; anything a longer header adds
  // is not needed.
  const size_t fieldsEnd = header.core ? kCoreHeaderSize : kInfoHeaderSize;
  const size_t rest = fieldsEnd - kHeaderSizeFieldBytes;
  if (source.ReadAt(kFileHeaderSize + kHeaderSizeFieldBytes, bitmapHeader + kHeaderSizeFieldBytes,
                    rest) != rest) {
    return refusal = Refusal::kRead, BitmapHeader{};
  }
  if (header.core) {
    header.width = LittleEndian16(bitmapHeader + kCoreWidthAt);
    header.height = LittleEndian16(bitmapHeader + kCoreHeightAt);
    header.planes = LittleEndian16(bitmapHeader + kCorePlanesAt);
    header.bitCount = LittleEndian16(bitmapHeader + kCoreBitCountAt);
  } else {
    header.width = static_cast<int32_t>(LittleEndian32(bitmapHeader + kInfoWidthAt));
    header.height = static_cast<int32_t>(LittleEndian32(bitmapHeader + kInfoHeightAt));
    header.planes = LittleEndian16(bitmapHeader + kInfoPlanesAt);
    header.bitCount = LittleEndian16(bitmapHeader + kInfoBitCountAt);
    header.compression = LittleEndian32(bitmapHeader + kInfoCompressionAt);
    header.coloursUsed = LittleEndian32(bitmapHeader + kInfoColoursUsedAt);
  }
  if (header.planes != 1) return refusal = Refusal::kInvalid, BitmapHeader{};

  return header;
}

// Header sizes Chromium reads: the core header, 40, the OS/2 2.x sizes (a multiple of 4 from 16
// to 64, or 42 or 46) and the V4 and V5 headers. Sizes under 40 other than 12 are refused before
// this is asked.
bool BrowserReadsHeaderSize(uint32_t size) {
  if (size == kCoreHeaderSize || size == kInfoHeaderSize || size == 108 || size == 124) return true;
  return size >= 16 && size <= 64 && (size % 4 == 0 || size == 42 || size == 46);
}

// A side the browser's bitmap decoder takes: under 65536.
constexpr int64_t kBrowserMaxSide = 65535;

// The bitmap's size, nothing where a browser shows no picture, or the refusal.
std::optional<PictureSize> Measure(ByteSource& source, Refusal& refusal) {
  // An empty file is no picture to a browser; the loader's reading of it as 0 x 0 is not kept.
  if (source.Size() == 0) return std::nullopt;

  uint8_t fileHeader[kFileHeaderSize];
  if (source.ReadAt(0, fileHeader, kFileHeaderSize) != kFileHeaderSize) {
    return refusal = Refusal::kRead, std::nullopt;
  }
  if (fileHeader[0] != kSignature[0] || fileHeader[1] != kSignature[1]) {
    return refusal = Refusal::kInvalid, std::nullopt;
  }

  uint64_t headerEnd = 0;
  const BitmapHeader header = ReadHeader(source, headerEnd, refusal);
  if (refusal != Refusal::kNone) return std::nullopt;
  const uint32_t headerSize = static_cast<uint32_t>(headerEnd - kFileHeaderSize);

  uint64_t tableStart = headerEnd;
  if (headerSize == kInfoHeaderSize && (header.bitCount == 16 || header.bitCount == 32) &&
      header.compression == kCompressionBitFields) {
    tableStart += kMaskBytes;
    if (!FileHolds(source, tableStart)) return refusal = Refusal::kRead, std::nullopt;
  }

  // A table the file does not hold is a failed read whatever its count. A complete table of more
  // than 256 entries is more than a bitmap can carry: refused as invalid rather than cut short,
  // since its pixels would index colours that are not there.
  const uint64_t colours = (!header.core && header.coloursUsed != 0)
                               ? header.coloursUsed
                               : DefaultColourCount(header.bitCount);
  const uint64_t entryBytes = header.core ? kCoreColourEntryBytes : kInfoColourEntryBytes;
  if (!FileHolds(source, tableStart + colours * entryBytes))
    return refusal = Refusal::kRead, std::nullopt;
  if (colours > kMaxColours) return refusal = Refusal::kInvalid, std::nullopt;

  // The pixel data, compressed or not, is neither read nor checked against the file's length: no
  // failure comes from it, and a file that ends inside it still measures.

  if (!SystemWouldCreate(header)) {
    return refusal = Refusal::kInvalid, std::nullopt;
  }

  // The pixel-store limit keeps both values far inside 32 bits, the height of -2^31 included.
  const int64_t height = header.height < 0 ? -header.height : header.height;
  // What the loader reads but a browser shows no picture for is not measured.
  if (!BrowserReadsHeaderSize(headerSize) || header.width > kBrowserMaxSide ||
      height > kBrowserMaxSide ||
      !WithinBrowserPixelLimit(static_cast<uint64_t>(header.width),
                               static_cast<uint64_t>(height))) {
    return std::nullopt;
  }
  return PictureSize{static_cast<int32_t>(header.width), static_cast<int32_t>(height)};
}

}  // namespace

std::optional<PictureSize> ReadBitmapSize(ByteSource& source, Refusals refusals) {
  Refusal refusal = Refusal::kNone;
  const std::optional<PictureSize> size = Measure(source, refusal);
  if (refusal == Refusal::kNone || refusals == Refusals::kQuiet) return size;
  if (refusal == Refusal::kRead) throw EReadError(RaiseSite());
  throw EInvalidGraphic(EInvalidGraphic::kInvalidBitmap, RaiseSite());
}

}  // namespace ostrabel
