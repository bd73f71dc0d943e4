// Measures a bitmap from its headers and the file's length, refusing the files a bitmap loader
// refuses. Only the file header, the bitmap header and the header-size field are read; the masks
// and the colour table are checked by length alone and the pixel data is never touched, so a
// picture of any size costs a few dozen bytes of reading.
#include "imaging/bmp_reader.h"

#include <cstdint>

#include "common/errors.h"
#include "common/byte_order.h"

namespace ostrabel {
namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint64_t kMaskBytes = 12;
constexpr uint64_t kMaxColours = 256;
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

// Whether the system would create a picture from this header. There is no system bitmap service
// here, so this is our own account of what it refuses. Every refusal is "Bitmap ist ungültig":
// this platform has no system error codes, so EWin32Error never arises, and no screen device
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
  const uint64_t rowBytes = (static_cast<uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;
  if (rowBytes > kMaxPixelStore) return false;
  const uint64_t rows =
      static_cast<uint64_t>(header.height < 0 ? -header.height : header.height);  // int64: no wrap
  return rowBytes * rows <= kMaxPixelStore;
}

}  // namespace

PictureSize ReadBitmapSize(ByteSource& source) {
  if (source.Size() == 0) return PictureSize{0, 0};

  uint8_t fileHeader[kFileHeaderSize + 4];
  if (source.ReadAt(0, fileHeader, kFileHeaderSize) != kFileHeaderSize) {
    throw EReadError(RaiseSite());
  }
  if (fileHeader[0] != 0x42 || fileHeader[1] != 0x4D) {
    throw EInvalidGraphic(EInvalidGraphic::kInvalidBitmap, RaiseSite());
  }

  // The header, with its size field, must lie wholly inside the file: a file that ends inside
  // either is a failed read. Only then is a header too short to carry its fields refused as an
  // invalid bitmap: its fields would be whatever followed it, not values the file states.
  if (source.ReadAt(kFileHeaderSize, fileHeader + kFileHeaderSize, 4) != 4) {
    throw EReadError(RaiseSite());
  }
  const uint32_t headerSize = LittleEndian32(fileHeader + kFileHeaderSize);
  const uint64_t headerEnd = kFileHeaderSize + headerSize;
  if (!FileHolds(source, headerEnd)) throw EReadError(RaiseSite());

  BitmapHeader header;
  if (headerSize == kCoreHeaderSize) {
    uint8_t core[kCoreHeaderSize - 4];
    if (source.ReadAt(kFileHeaderSize + 4, core, sizeof core) != sizeof core) {
      throw EReadError(RaiseSite());
    }
    header.core = true;
    header.width = LittleEndian16(core);
    header.height = LittleEndian16(core + 2);
    header.planes = LittleEndian16(core + 4);
    header.bitCount = LittleEndian16(core + 6);
  } else {
    if (headerSize < kInfoHeaderSize) {
      throw EInvalidGraphic(EInvalidGraphic::kInvalidBitmap, RaiseSite());
    }
    // The fields up to colours used; important colours and anything a longer header adds are
    // not needed.
    uint8_t info[36];
    if (source.ReadAt(kFileHeaderSize + 4, info, sizeof info) != sizeof info) {
      throw EReadError(RaiseSite());
    }
    header.width = static_cast<int32_t>(LittleEndian32(info));
    header.height = static_cast<int32_t>(LittleEndian32(info + 4));
    header.planes = LittleEndian16(info + 8);
    header.bitCount = LittleEndian16(info + 10);
    header.compression = LittleEndian32(info + 12);
    header.coloursUsed = LittleEndian32(info + 28);
  }
  // Compressed pixel data would be copied into memory here; nothing is copied, so that copy can
  // never fail.

  if (header.planes != 1) throw EInvalidGraphic(EInvalidGraphic::kInvalidBitmap, RaiseSite());

  uint64_t tableStart = headerEnd;
  if (headerSize == kInfoHeaderSize && (header.bitCount == 16 || header.bitCount == 32) &&
      header.compression == kCompressionBitFields) {
    tableStart += kMaskBytes;
    if (!FileHolds(source, tableStart)) throw EReadError(RaiseSite());
  }

  // A table the file does not hold is a failed read whatever its count. A complete table of more
  // than 256 entries is more than a bitmap can carry: refused as invalid rather than cut short,
  // since its pixels would index colours that are not there.
  const uint64_t colours = (!header.core && header.coloursUsed != 0)
                               ? header.coloursUsed
                               : DefaultColourCount(header.bitCount);
  const uint64_t entryBytes = header.core ? 3 : 4;
  if (!FileHolds(source, tableStart + colours * entryBytes)) throw EReadError(RaiseSite());
  if (colours > kMaxColours) throw EInvalidGraphic(EInvalidGraphic::kInvalidBitmap, RaiseSite());

  // The pixel data is read only as far as the file holds it, which never fails: it is not read.

  if (!SystemWouldCreate(header)) {
    throw EInvalidGraphic(EInvalidGraphic::kInvalidBitmap, RaiseSite());
  }

  // The pixel-store limit keeps both values far inside 32 bits, the height of -2^31 included.
  const int64_t height = header.height < 0 ? -header.height : header.height;
  return PictureSize{static_cast<int32_t>(header.width), static_cast<int32_t>(height)};
}

}  // namespace ostrabel
