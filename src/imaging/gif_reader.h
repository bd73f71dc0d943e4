#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// A GIF's logical screen: width and height, unsigned little-endian, at offsets 6 and 8. Nothing
// for a file too short to hold them.
std::optional<PictureSize> ReadGifSize(ByteSource& source);

}  // namespace ostrabel
