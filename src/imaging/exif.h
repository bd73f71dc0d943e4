// The Exif fields a browser applies to a picture's size, read from a TIFF structure (the body of
// a JPEG's Exif segment after "Exif\0\0", or a PNG's eXIf chunk). Only what lies inside the given
// bytes is read; a field that points outside them is taken as absent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/picture_size.h"

namespace ostrabel {

struct ExifFacts {
  int Orientation = 0;          // 1 to 8, 0 when absent
  uint16_t ResolutionUnit = 0;  // 2: inches
  double ResolutionX = 0;
  double ResolutionY = 0;
  uint32_t PixelsX = 0;  // the Exif IFD's PixelXDimension and PixelYDimension
  uint32_t PixelsY = 0;
};

ExifFacts ReadExif(const unsigned char* tiff, size_t length);

// The size a picture stored at `stored` shows at, as Chromium applies Exif: a density in inches
// whose stored size, scaled to 72 per inch, rounds to the Exif pixel dimensions gives those
// dimensions; then orientations 5 to 8 swap width and height.
PictureSize ShownSize(PictureSize stored, const ExifFacts& exif, bool applyDensity);

}  // namespace ostrabel
