#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// A PNG's width and height: the first chunk's, big-endian, at offsets 16 and 20. Nothing for a
// file too short to hold them, or a size with its top bit set, which no PNG has and a browser
// refuses.
std::optional<PictureSize> ReadPngSize(ByteSource& source);

}  // namespace ostrabel
