// ICO and CUR: a 6-byte header, then one 16-byte directory entry per picture. Only the directory
// is read; the pictures it points to are not looked at, as Chromium takes the size from the
// directory too.
#include "imaging/ico_reader.h"

#include <cstdint>

#include "common/byte_order.h"
#include "imaging/forward_reader.h"

namespace ostrabel {
namespace {

constexpr int64_t kHeaderBytes = 6;
constexpr int64_t kEntryBytes = 16;
constexpr uint16_t kIcon = 1;
constexpr uint16_t kCursor = 2;

}  // namespace

std::optional<PictureSize> ReadIcoSize(ByteSource& source) {
  ForwardReader reader(source);
  unsigned char header[kHeaderBytes];
  if (!reader.Read(header, sizeof header)) return std::nullopt;
  const uint16_t type = LittleEndian16(header + 2);
  const uint16_t count = LittleEndian16(header + 4);
  if (LittleEndian16(header) != 0 || (type != kIcon && type != kCursor) || count == 0) {
    return std::nullopt;
  }
  // The whole directory must be there; the count is at most 65535, so this stays below 1 MiB.
  const int64_t directoryEnd = kHeaderBytes + kEntryBytes * count;
  if (reader.End() < directoryEnd) return std::nullopt;

  int bestWidth = 0, bestHeight = 0, bestBits = -1;
  for (uint32_t i = 0; i < count; ++i) {
    unsigned char entry[kEntryBytes];
    if (!reader.Read(entry, sizeof entry)) return std::nullopt;
    // A picture that starts inside the directory is refused, whichever entry it is.
    if (LittleEndian32(entry + 12) < static_cast<uint32_t>(directoryEnd)) return std::nullopt;
    const int width = entry[0] == 0 ? 256 : entry[0];
    const int height = entry[1] == 0 ? 256 : entry[1];
    // A cursor's bit-count field holds its hot spot; where there is no bit count, the colour
    // count gives the smallest depth that holds it (0 meaning 256 colours).
    int bits = type == kIcon ? LittleEndian16(entry + 6) : 0;
    if (bits == 0) {
      for (int colours = (entry[2] == 0 ? 256 : entry[2]) - 1; colours != 0; colours >>= 1) {
        ++bits;
      }
    }
    const int area = width * height, bestArea = bestWidth * bestHeight;
    if (area > bestArea || (area == bestArea && bits > bestBits)) {
      bestWidth = width;
      bestHeight = height;
      bestBits = bits;
    }
  }
  return PictureSize{bestWidth, bestHeight};
}

}  // namespace ostrabel
