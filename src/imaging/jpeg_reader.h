#pragma once

#include "common/byte_source.h"
#include "imaging/picture_size.h"

namespace ostrabel {

// Width and height from a JPEG datastream's frame header, read through libjpeg up to the first
// start-of-scan. Fails with EJPEG (libjpeg's message code) where the library refuses the stream.
PictureSize ReadJpegSize(ByteSource& source);

}  // namespace ostrabel
