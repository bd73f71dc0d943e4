// GIF: the header and logical screen descriptor, the global colour table skipped, then block by
// block (extensions skipped sub-block by sub-block) up to the first image descriptor.
#include "imaging/gif_reader.h"

#include <algorithm>
#include <cstdint>

#include "common/byte_order.h"
#include "imaging/browser_limit.h"
#include "imaging/forward_reader.h"

namespace ostrabel {

namespace {
constexpr size_t kHeaderBytes = 13;  // signature, version, logical screen descriptor
constexpr size_t kWidthOffset = 6;
constexpr size_t kHeightOffset = 8;
constexpr size_t kFlagsOffset = 10;
constexpr uint8_t kColourTableFlag = 0x80;
constexpr int kExtension = 0x21;
constexpr int kImage = 0x2C;
constexpr size_t kDescriptorBytes = 9;  // left, top, width, height, flags
}  // namespace

std::optional<PictureSize> ReadGifSize(ByteSource& source) {
  ForwardReader reader(source);
  unsigned char header[kHeaderBytes];
  if (!reader.Read(header, sizeof header)) return std::nullopt;
  uint64_t width = LittleEndian16(header + kWidthOffset);
  uint64_t height = LittleEndian16(header + kHeightOffset);
  const uint8_t flags = header[kFlagsOffset];
  if ((flags & kColourTableFlag) != 0 && !reader.Skip(3u << ((flags & 7) + 1))) {
    return std::nullopt;
  }
  // Every step below moves at least one byte forward, and the reader ends at the bound.
  for (;;) {
    const int block = reader.Next();
    if (block < 0) return std::nullopt;
    if (block == kImage) {
      unsigned char descriptor[kDescriptorBytes];
      if (!reader.Read(descriptor, sizeof descriptor)) return std::nullopt;
      width = std::max<uint64_t>(
          width, LittleEndian16(descriptor) + uint64_t{LittleEndian16(descriptor + 4)});
      height = std::max<uint64_t>(
          height, LittleEndian16(descriptor + 2) + uint64_t{LittleEndian16(descriptor + 6)});
      break;
    }
    if (block != kExtension) break;              // the trailer, or what no decoder reads on from
    if (reader.Next() < 0) return std::nullopt;  // the extension's label
    for (int length; (length = reader.Next()) != 0;) {
      if (length < 0 || !reader.Skip(static_cast<uint64_t>(length))) return std::nullopt;
    }
  }
  if (!WithinBrowserPixelLimit(width, height)) return std::nullopt;
  return PictureSize{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

}  // namespace ostrabel
