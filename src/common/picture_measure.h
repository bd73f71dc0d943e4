// What rewriting a document needs to know of pictures: the program measures real files through
// the file system it is given, tests may pass their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/picture_size.h"

namespace ostrabel {

// A sum of picture file sizes: 128 bits, so no count of 64-bit sizes a run can add up overflows
// it.
using ByteTotal = __int128;

class PictureMeasure {
 public:
  virtual ~PictureMeasure() = default;
  // Measures the picture a tag names and reports the outcome; nothing when the picture cannot be
  // measured (not found, not supported, not a picture).
  virtual std::optional<PictureSize> ProbeImageSize(const std::string& fileName) = 0;
  // The size in bytes of the picture file, or 0 when the name fails the existence test.
  virtual int64_t PictureFileBytes(const std::string& fileName) = 0;
};

}  // namespace ostrabel
