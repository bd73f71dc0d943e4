#pragma once

#include <cstdint>

#include "common/byte_source.h"
#include "imaging/picture_size.h"

namespace ostrabel {

// Width and height in pixels of a placeable Windows metafile or an enhanced metafile, told apart
// by content. Fails with EInvalidGraphic ("Metadatei ist ungültig") or EReadError.
PictureSize ReadMetafileSize(ByteSource& source, int32_t screenPixelsPerInch);

}  // namespace ostrabel
