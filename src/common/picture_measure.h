// What rewriting a document needs to know of pictures: the program measures real files through
// the file system it is given, tests may pass their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/picture_size.h"

namespace ostrabel {

// A sum of picture file sizes: 128 bits, so no count of 64-bit sizes a run can add up overflows
// it.
using ByteTotal = __int128;

// A picture as a tag names it: the name as the page writes it, which the report shows, and the
// file a browser reads for it (references decoded, blanks dropped, the base's folder applied),
// relative to the page's folder.
struct PictureName {
  std::string_view Written;
  std::string_view Path;
};

class PictureMeasure {
 public:
  virtual ~PictureMeasure() = default;
  // Measures the picture and reports the outcome under its written name; nothing when the
  // picture cannot be measured (not found, not supported, not a picture).
  virtual std::optional<PictureSize> ProbeImageSize(const PictureName& picture) = 0;
  // The size in bytes of the picture file at `path`, or 0 when it fails the existence test.
  virtual int64_t PictureFileBytes(const std::string& path) = 0;
};

}  // namespace ostrabel
