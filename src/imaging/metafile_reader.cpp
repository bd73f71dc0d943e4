// Metafile measuring from the header records alone. Windows would hand the bytes to its metafile
// services; without them the reader checks the header records itself and refuses what those
// services would refuse, reading no record beyond the first.
#include "imaging/metafile_reader.h"

#include <cstddef>

#include "common/errors.h"
#include "common/byte_order.h"
#include "common/mul_div.h"

namespace ostrabel {

namespace {

constexpr int32_t kHundredthMillimetresPerInch = 2540;

// Placeable header (22 bytes) in front of a standard metafile.
constexpr size_t kPlaceableHeaderSize = 22;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableChecksumWords = 10;
constexpr size_t kPlaceableChecksumOffset = 20;
constexpr int32_t kUnitsPerInchWhenZero = 96;

// Header record of the standard metafile that follows: nine 16-bit words.
constexpr size_t kStandardHeaderSize = 18;
constexpr uint16_t kMemoryMetafile = 1;
constexpr uint16_t kDiskMetafile = 2;
constexpr uint16_t kStandardHeaderWords = 9;
constexpr uint16_t kVersionWithoutDibs = 0x0100;
constexpr uint16_t kVersionWithDibs = 0x0300;

// Enhanced metafile header record: the fields read end at offset 88, which is also the smallest
// header record there is.
constexpr int64_t kEnhancedTestMinLength = 101;  // the file is longer than 100 bytes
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
  return MulDivWide(hundredths, pixels, int64_t{millimetres} * 100);
}

PictureSize ReadEnhanced(const unsigned char* head, int64_t fileLength) {
  // The whole metafile, as its size field declares it, must be in the file; what follows it is
  // not part of the picture and is never looked at.
  const uint32_t metafileSize = U32(head + 48);
  if (metafileSize > fileLength) throw EReadError(RaiseSite());

  // Header record checks, standing in for the system's refusal. The record type and the
  // signature already passed the enhanced test.
  if (metafileSize < kEnhancedMinMetafileSize) RefuseMetafile(RaiseSite());
  const uint32_t headerRecordSize = U32(head + 4);
  if (headerRecordSize < kEnhancedMinHeaderRecord || headerRecordSize > metafileSize) {
    RefuseMetafile(RaiseSite());
  }

  // Frame in 0.01 mm. The differences are taken exactly: two int32 edges can lie more than 2^31
  // apart, and a wrapped difference would flip the sign of the size.
  const int64_t frameWidth = int64_t{S32(head + 32)} - S32(head + 24);
  const int64_t frameHeight = int64_t{S32(head + 36)} - S32(head + 28);
  PictureSize size;
  size.width = HundredthsToDevicePixels(frameWidth, S32(head + 72), S32(head + 80));
  size.height = HundredthsToDevicePixels(frameHeight, S32(head + 76), S32(head + 84));
  return size;
}

// The standard metafile behind the placeable header must open with a complete, valid header
// record; an empty one is refused too.
bool HasValidStandardHeader(const unsigned char* record, size_t available) {
  if (available < kStandardHeaderSize) return false;
  const uint16_t type = U16(record);
  const uint16_t headerWords = U16(record + 2);
  const uint16_t version = U16(record + 4);
  return (type == kMemoryMetafile || type == kDiskMetafile) &&
         headerWords == kStandardHeaderWords &&
         (version == kVersionWithoutDibs || version == kVersionWithDibs);
}

PictureSize ReadPlaceable(const unsigned char* head, size_t got, int32_t screenPixelsPerInch,
                          const ReferenceDevice& screen) {
  if (got < kPlaceableHeaderSize || U32(head) != kPlaceableKey) RefuseMetafile(RaiseSite());
  uint16_t checksum = 0;
  for (size_t i = 0; i < kPlaceableChecksumWords; ++i) checksum ^= U16(head + 2 * i);
  if (checksum != U16(head + kPlaceableChecksumOffset)) RefuseMetafile(RaiseSite());

  const uint16_t unitsPerInchField = U16(head + 14);
  const int32_t unitsPerInch = unitsPerInchField == 0 ? kUnitsPerInchWhenZero : unitsPerInchField;
  // Size in 0.01 mm from the bounding box; 16-bit edges subtract exactly in 32 bits.
  const int32_t widthHundredths =
      MulDiv(int32_t{S16(head + 10)} - S16(head + 6), kHundredthMillimetresPerInch, unitsPerInch);
  const int32_t heightHundredths =
      MulDiv(int32_t{S16(head + 12)} - S16(head + 8), kHundredthMillimetresPerInch, unitsPerInch);

  // Windows converts the standard metafile into an enhanced one twice: first without a reference
  // device, then again with the extent set to the right and bottom of the first result's frame,
  // and drops the first result. Neither conversion feeds the size: the size in 0.01 mm above
  // comes from the placeable header and is used unchanged below, and the second conversion's
  // extent only shapes the drawing inside the converted metafile, whose frame is never read.
  // What the conversions do decide is (a) whether the metafile is refused, and both convert the
  // same bytes, so one check of the header record stands for both, and (b) for units per inch 0,
  // the reference device in the converted header, which without a given device is the screen's:
  // here `screen`.
  if (!HasValidStandardHeader(head + kPlaceableHeaderSize, got - kPlaceableHeaderSize)) {
    RefuseMetafile(RaiseSite());
  }

  PictureSize size;
  if (unitsPerInchField != 0) {
    size.width = MulDiv(widthHundredths, screenPixelsPerInch, kHundredthMillimetresPerInch);
    size.height = MulDiv(heightHundredths, screenPixelsPerInch, kHundredthMillimetresPerInch);
  } else {
    size.width = HundredthsToDevicePixels(widthHundredths, screen.pixelsX, screen.millimetresX);
    size.height = HundredthsToDevicePixels(heightHundredths, screen.pixelsY, screen.millimetresY);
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
    if (U32(head) == kEnhancedHeaderType && U32(head + 40) == kEnhancedSignature) {
      return ReadEnhanced(head, fileLength);
    }
  }
  return ReadPlaceable(head, got, screenPixelsPerInch, screen);
}

PictureSize ReadMetafileSize(ByteSource& source, int32_t screenPixelsPerInch) {
  return ReadMetafileSize(source, screenPixelsPerInch, kScreenDevice);
}

}  // namespace ostrabel
