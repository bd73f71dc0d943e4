#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// A PNG as Chromium shows it: the width and height of its IHDR chunk, which must come first,
// whole, with a sound checksum and sound values (sizes of 1 to 1 000 000, within the browser's
// pixel limit; a known bit depth for the colour type; methods 0; interlace 0 or 1), and be
// followed by image data: the chunks up to the first IDAT are stepped over by their headers. An
// eXIf chunk with a sound checksum before that IDAT turns the picture (orientations 5 to 8 swap
// width and height). Nothing for any other file.
std::optional<PictureSize> ReadPngSize(ByteSource& source);

}  // namespace ostrabel
