#pragma once

#include <cstdint>
#include <string>

#include "imaging/picture_size.h"

namespace ostrabel {

// Reads a .jpg, .jpeg, .bmp or .wmf picture (any case) with the reader for its kind and gives
// its width and height. Every failure is raised with its kind and message.
PictureSize LoadPicture(const std::string& fileName, int32_t screenPixelsPerInch);

}  // namespace ostrabel
