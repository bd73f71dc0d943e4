#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// A JPEG XL picture, a bare codestream (FF 0A) or in its container ("JXL " box, the codestream in
// one jxlc box or in jxlp parts), as Chromium shows it: the SizeHeader's size, width and height
// swapped for orientations 5 to 8. Chromium shows a picture once the whole image header is
// there, so the header is read to its end; a codestream cut before, a broken header or a
// container without a codestream give nothing.
std::optional<PictureSize> ReadJxlSize(ByteSource& source);

}  // namespace ostrabel
