#pragma once

#include <cstdint>

#include "common/byte_source.h"
#include "imaging/picture_kind.h"
#include "imaging/picture_size.h"

namespace ostrabel {

// Reads the picture in `source` with the reader for `kind` (kJpeg, kBitmap or kMetafile; the
// probe chooses it by name and content) and gives its width and height. No reader is served a
// byte past kPictureReadBound. Every failure is raised with its kind and message.
PictureSize LoadPicture(ByteSource& source, PictureKind kind, int32_t screenPixelsPerInch);

}  // namespace ostrabel
