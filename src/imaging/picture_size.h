#pragma once

#include <cstdint>

namespace ostrabel {

// No reader looks past this many bytes from the start of a file: past it a file reads as ended,
// so a huge or endless file is settled as quickly as a small one.
inline constexpr int64_t kPictureReadBound = int64_t{16} << 20;

// Width and height in pixels as a picture reader determines them. Metafiles can give negative
// values, so both are signed.
struct PictureSize {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

}  // namespace ostrabel
