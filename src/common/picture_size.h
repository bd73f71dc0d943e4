#pragma once

#include <cstdint>

namespace ostrabel {

// A picture's width and height in pixels as a browser shows it. Metafiles can give negative
// values, so both are signed.
struct PictureSize {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

}  // namespace ostrabel
