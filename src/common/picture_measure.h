// What rewriting a document needs to know of pictures: the program measures real files through
// the file system it is given, tests may pass their own.
#pragma once

#include <cstdint>
#include <string>

namespace ostrabel {

class PictureMeasure {
 public:
  virtual ~PictureMeasure() = default;
  // Empties width and height, then fills both with decimal numbers if the picture can be
  // measured; reports the outcome on the console.
  virtual void ProbeImageSize(const std::string& fileName, std::string& width,
                              std::string& height) = 0;
  // The size in bytes of the picture file, or 0 when the name fails the existence test.
  virtual int64_t PictureFileBytes(const std::string& fileName) = 0;
};

}  // namespace ostrabel
