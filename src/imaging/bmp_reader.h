#pragma once

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// Width and height of a Windows bitmap (BMP/DIB file), decided from its headers, masks, colour
// table and length alone. Fails with EReadError or EInvalidGraphic as a bitmap loader would.
PictureSize ReadBitmapSize(ByteSource& source);

}  // namespace ostrabel
