// The largest picture a browser decodes, for every format alike.
#pragma once

#include <cstdint>

namespace ostrabel {

// Whether Chromium shows a picture of this size: it refuses one of no pixels, and one whose
// pixels at 4 bytes each do not fit a signed 32-bit count of bytes (2^29 - 1 pixels at most).
inline bool WithinBrowserPixelLimit(uint64_t width, uint64_t height) {
  constexpr uint64_t kMaxPixels = (uint64_t{1} << 29) - 1;
  if (width == 0 || height == 0 || width > kMaxPixels || height > kMaxPixels) return false;
  return width * height <= kMaxPixels;
}

}  // namespace ostrabel
