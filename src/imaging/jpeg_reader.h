#pragma once

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// Width and height from a JPEG datastream's frame header, read through libjpeg up to the first
// start-of-scan, swapped when the Exif orientation turns the picture by a quarter (5 to 8), as a
// browser shows it. The library sees at most kPictureReadBound bytes. Fails with EJPEG
// (libjpeg's message code) where the library refuses the stream.
PictureSize ReadJpegSize(ByteSource& source);

}  // namespace ostrabel
