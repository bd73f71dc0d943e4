#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// A GIF as Chromium shows it: its logical screen (width and height, unsigned little-endian at
// offsets 6 and 8), grown to hold the first frame where that frame reaches past it. The blocks
// before the first frame are stepped over to reach its image descriptor; the trailer, or a block
// of no known kind, before any frame leaves the screen's size. Nothing for a file that ends
// before its screen, its colour table or its first image descriptor is whole, a size of 0, or a
// picture over the browser's pixel limit.
std::optional<PictureSize> ReadGifSize(ByteSource& source);

}  // namespace ostrabel
