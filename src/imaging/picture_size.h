#pragma once

#include <cstdint>

namespace ostrabel {

// Width and height in pixels as a picture reader determines them. Metafiles can give negative
// values, so both are signed.
struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

}  // namespace ostrabel
