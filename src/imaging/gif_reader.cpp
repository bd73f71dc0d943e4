#include "imaging/gif_reader.h"

#include "common/byte_order.h"

namespace ostrabel {

namespace {
constexpr size_t kHeaderBytes = 10;
constexpr size_t kWidthOffset = 6;
constexpr size_t kHeightOffset = 8;
}  // namespace

std::optional<PictureSize> ReadGifSize(ByteSource& source) {
  unsigned char header[kHeaderBytes];
  if (source.ReadAt(0, header, sizeof header) != sizeof header) return std::nullopt;
  return PictureSize{LittleEndian16(header + kWidthOffset), LittleEndian16(header + kHeightOffset)};
}

}  // namespace ostrabel
