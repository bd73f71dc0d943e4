// Metafile measuring from the header records alone. The reader never hands the bytes to the
// system's metafile services, on Windows either: it checks the header records itself and refuses
// what those services would refuse, reading no record beyond the first.
#include "imaging/metafile_reader.h"

#include <cstddef>

#include "common/byte_order.h"
#include "common/errors.h"
#include "imaging/mul_div.h"

namespace ostrabel {

namespace {

constexpr int32_t kHundredthMillimetresPerInch = 2540;
constexpr int64_t kHundredthsPerMillimetre = 100;

// Placeable header (22 bytes) in front of a standard metafile: key, handle, bounding box (left,
// top, right, bottom as signed 16-bit), units per inch, reserved, checksum.
constexpr size_t kPlaceableHeaderSize = 22;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableLeftAt = 6;
constexpr size_t kPlaceableTopAt = 8;
constexpr size_t kPlaceableRightAt = 10;
constexpr size_t kPlaceableBottomAt = 12;
constexpr size_t kPlaceableUnitsPerInchAt = 14;
// The checksum is the XOR of the ten 16-bit words before it.
constexpr size_t kPlaceableChecksumWords = 10;
constexpr size_t kPlaceableChecksumOffset = 20;
static_assert(kPlaceableChecksumOffset == kPlaceableChecksumWords * sizeof(uint16_t));
// Units per inch that a field of 0 stands for. A fixed property of the file's coordinates, not the
// screen's resolution, so it stays 96 whatever the default screen is said to have.
constexpr int32_t kUnitsPerInchWhenZero = 96;

// Header record of the standard metafile that follows: nine 16-bit words, of which the type, the
// header size in words and the version are checked.
constexpr size_t kStandardHeaderSize = 18;
constexpr size_t kStandardTypeAt = 0;
constexpr size_t kStandardHeaderWordsAt = 2;
constexpr size_t kStandardVersionAt = 4;
constexpr uint16_t kMemoryMetafile = 1;
constexpr uint16_t kDiskMetafile = 2;
constexpr uint16_t kStandardHeaderWords = 9;
constexpr uint16_t kVersionWithoutDibs = 0x0100;
constexpr uint16_t kVersionWithDibs = 0x0300;

// Enhanced metafile header record: the fields read end at offset 88, which is also the smallest
// header record there is.
constexpr int64_t kEnhancedTestMinLength = 101;  // the file is longer than 100 bytes
constexpr size_t kEnhancedTypeAt = 0;
constexpr size_t kEnhancedRecordSizeAt = 4;
// The frame: left, top, right, bottom in 0.01 mm, signed 32-bit.
constexpr size_t kEnhancedFrameLeftAt = 24;
constexpr size_t kEnhancedFrameTopAt = 28;
constexpr size_t kEnhancedFrameRightAt = 32;
constexpr size_t kEnhancedFrameBottomAt = 36;
constexpr size_t kEnhancedSignatureAt = 40;
constexpr size_t kEnhancedMetafileSizeAt = 48;  // bytes of the whole metafile
// The reference device the frame was recorded for: its size in pixels, then in millimetres.
constexpr size_t kEnhancedDevicePixelsXAt = 72;
constexpr size_t kEnhancedDevicePixelsYAt = 76;
constexpr size_t kEnhancedDeviceMillimetresXAt = 80;
constexpr size_t kEnhancedDeviceMillimetresYAt = 84;
constexpr uint32_t kEnhancedHeaderType = 1;
constexpr uint32_t kEnhancedSignature = 0x464D4520;  // " EMF"
constexpr size_t kEnhancedHeaderFields = 88;
constexpr uint32_t kEnhancedMinHeaderRecord = 88;
constexpr uint32_t kEnhancedMinMetafileSize = 100;

// Most bytes ever read: the enhanced header fields, which also cover the placeable header and the
// standard header record after it.
constexpr size_t kHeadSize = kEnhancedHeaderFields;
static_assert(kHeadSize >= kPlaceableHeaderSize + kStandardHeaderSize);

uint16_t U16(const unsigned char* p) {
  return LittleEndian16(p);
}
int16_t S16(const unsigned char* p) {
  return static_cast<int16_t>(LittleEndian16(p));
}
uint32_t U32(const unsigned char* p) {
  return LittleEndian32(p);
}
int32_t S32(const unsigned char* p) {
  return static_cast<int32_t>(LittleEndian32(p));
}

[[noreturn]] void RefuseMetafile(const void* where) {
  throw EInvalidGraphic(EInvalidGraphic::kInvalidMetafile, where);
}

// Scales a size in 0.01 mm to a device's pixels. The divisor (millimetres times 100) is formed in
// 64 bits: a device wider than 21474836 mm would wrap a 32-bit product to a wrong, possibly
// negative, divisor. A device of 0 mm gives -1 through the scaling rule.
int32_t HundredthsToDevicePixels(int64_t hundredths, int32_t pixels, int32_t millimetres) {
  return MulDivWide(hundredths, pixels, int64_t{millimetres} * kHundredthsPerMillimetre);
}

PictureSize ReadEnhanced(const unsigned char* head, int64_t fileLength) {
  // The whole metafile, as its size field declares it, must be in the file; what follows it is
  // not part of the picture and is never looked at.
  const uint32_t metafileSize = U32(head + kEnhancedMetafileSizeAt);
  if (metafileSize > fileLength) throw EReadError(RaiseSite());

  // Header record checks, standing in for the system's refusal. The record type and the
  // signature already passed the enhanced test.
  if (metafileSize < kEnhancedMinMetafileSize) RefuseMetafile(RaiseSite());
  const uint32_t headerRecordSize = U32(head + kEnhancedRecordSizeAt);
  if (headerRecordSize < kEnhancedMinHeaderRecord || headerRecordSize > metafileSize) {
    RefuseMetafile(RaiseSite());
  }

  // Frame in 0.01 mm. The differences are taken exactly: two int32 edges can lie more than 2^31
  // apart, and a wrapped difference would flip the sign of the size.
  const int64_t frameWidth =
      int64_t{S32(head + kEnhancedFrameRightAt)} - S32(head + kEnhancedFrameLeftAt);
  const int64_t frameHeight =
      int64_t{S32(head + kEnhancedFrameBottomAt)} - S32(head + kEnhancedFrameTopAt);
  PictureSize size;
  size.Width = HundredthsToDevicePixels(frameWidth, S32(head + kEnhancedDevicePixelsXAt),
                                        S32(head + kEnhancedDeviceMillimetresXAt));
  size.Height = HundredthsToDevicePixels(frameHeight, S32(head + kEnhancedDevicePixelsYAt),
                                         S32(head + kEnhancedDeviceMillimetresYAt));
  return size;
}

// The standard metafile behind the placeable header must open with a complete, valid header
// record; an empty one is refused too.
bool HasValidStandardHeader(const unsigned char* record, size_t available) {
  if (available < kStandardHeaderSize) return false;
  const uint16_t type = U16(record + kStandardTypeAt);
  const uint16_t headerWords = U16(record + kStandardHeaderWordsAt);
  const uint16_t version = U16(record + kStandardVersionAt);
  return (type == kMemoryMetafile || type == kDiskMetafile) &&
         headerWords == kStandardHeaderWords &&
         (version == kVersionWithoutDibs || version == kVersionWithDibs);
}

PictureSize ReadPlaceable(const unsigned char* head, size_t got, int32_t screenPixelsPerInch,
                          const ReferenceDevice& screen) {
  if (got < kPlaceableHeaderSize || U32(head) != kPlaceableKey) RefuseMetafile(RaiseSite());
  uint16_t checksum = 0;
  for (size_t i = 0; i < kPlaceableChecksumWords; ++i) checksum ^= U16(head + i * sizeof(uint16_t));
  if (checksum != U16(head + kPlaceableChecksumOffset)) RefuseMetafile(RaiseSite());

  const uint16_t unitsPerInchField = U16(head + kPlaceableUnitsPerInchAt);
  const int32_t unitsPerInch = unitsPerInchField == 0 ? kUnitsPerInchWhenZero : unitsPerInchField;
  // The bounding box in the file's units, then in 0.01 mm; 16-bit edges subtract exactly in 32
  // bits.
  const int32_t width = int32_t{S16(head + kPlaceableRightAt)} - S16(head + kPlaceableLeftAt);
  const int32_t height = int32_t{S16(head + kPlaceableBottomAt)} - S16(head + kPlaceableTopAt);
  const int32_t widthHundredths = MulDiv(width, kHundredthMillimetresPerInch, unitsPerInch);
  const int32_t heightHundredths = MulDiv(height, kHundredthMillimetresPerInch, unitsPerInch);

  // The system's loader converts the standard metafile into an enhanced one twice (this reader
  // converts nothing): first without a reference device, then again with the extent set to the
  // right and bottom of the first result's frame, and drops the first result. Neither conversion
  // feeds the size: the size in 0.01 mm above comes from the placeable header and is used unchanged
  // below, and the second conversion's extent only shapes the drawing inside the converted
  // metafile, whose frame is never read. What the conversions do decide is (a) whether the metafile
  // is refused, and both convert the same bytes, so one check of the header record stands for both,
  // and (b) for units per inch 0, the reference device in the converted header, which without a
  // given device is the screen's: here `screen`.
  if (!HasValidStandardHeader(head + kPlaceableHeaderSize, got - kPlaceableHeaderSize)) {
    RefuseMetafile(RaiseSite());
  }

  PictureSize size;
  if (unitsPerInchField != 0) {
    size.Width = MulDiv(widthHundredths, screenPixelsPerInch, kHundredthMillimetresPerInch);
    size.Height = MulDiv(heightHundredths, screenPixelsPerInch, kHundredthMillimetresPerInch);
  } else {
    size.Width = HundredthsToDevicePixels(widthHundredths, screen.PixelsX, screen.MillimetresX);
    size.Height = HundredthsToDevicePixels(heightHundredths, screen.PixelsY, screen.MillimetresY);
  }
  return size;
}

}  // namespace

PictureSize ReadMetafileSize(ByteSource& source, int32_t screenPixelsPerInch,
                             const ReferenceDevice& screen) {
  const int64_t fileLength = source.Size();
  unsigned char head[kHeadSize] = {};
  const size_t got = source.ReadAt(0, head, sizeof head);

  if (fileLength >= kEnhancedTestMinLength) {
    if (got < kEnhancedHeaderFields) throw EReadError(RaiseSite());  // shorter than it claimed
    if (U32(head + kEnhancedTypeAt) == kEnhancedHeaderType &&
        U32(head + kEnhancedSignatureAt) == kEnhancedSignature) {
      return ReadEnhanced(head, fileLength);
    }
  }
  return ReadPlaceable(head, got, screenPixelsPerInch, screen);
}

PictureSize ReadMetafileSize(ByteSource& source, int32_t screenPixelsPerInch) {
  return ReadMetafileSize(source, screenPixelsPerInch, kScreenDevice);
}

}  // namespace ostrabel
