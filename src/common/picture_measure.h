// What rewriting a document needs to know of pictures: the program measures real files through
// the file system it is given, tests may pass their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrabel {

// A picture's width and height in pixels as a browser shows it. Metafiles can give negative
// values, so both are signed.
struct MeasuredSize {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const MeasuredSize&, const MeasuredSize&) = default;
};

class PictureMeasure {
 public:
  virtual ~PictureMeasure() = default;
  // Measures the picture a tag names and reports the outcome on the console; nothing when the
  // picture cannot be measured (not found, not supported, not a picture).
  virtual std::optional<MeasuredSize> ProbeImageSize(const std::string& fileName) = 0;
  // The size in bytes of the picture file, or 0 when the name fails the existence test.
  virtual int64_t PictureFileBytes(const std::string& fileName) = 0;
};

}  // namespace ostrabel
