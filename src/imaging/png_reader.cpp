#include "imaging/png_reader.h"

#include "common/byte_order.h"

namespace ostrabel {

namespace {
constexpr size_t kHeaderBytes = 24;
constexpr size_t kWidthOffset = 16;
constexpr size_t kHeightOffset = 20;
}  // namespace

std::optional<PictureSize> ReadPngSize(ByteSource& source) {
  unsigned char header[kHeaderBytes];
  if (source.ReadAt(0, header, sizeof header) != sizeof header) return std::nullopt;
  if (header[kWidthOffset] >= 0x80 || header[kHeightOffset] >= 0x80) return std::nullopt;
  return PictureSize{static_cast<int32_t>(BigEndian32(header + kWidthOffset)),
                     static_cast<int32_t>(BigEndian32(header + kHeightOffset))};
}

}  // namespace ostrabel
