#pragma once

#include <cstdint>
#include <string>

#include "common/file_system.h"
#include "imaging/picture_size.h"

namespace ostrabel {

// Reads a .jpg, .jpeg, .bmp or .wmf picture (any case) with the reader for its kind and gives
// its width and height. Every failure is raised with its kind and message; another extension
// fails with EInvalidGraphic.
PictureSize LoadPicture(FileSystem& files, const std::string& fileName,
                        int32_t screenPixelsPerInch);

}  // namespace ostrabel
