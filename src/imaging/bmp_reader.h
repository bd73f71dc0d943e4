#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"
#include "imaging/refusals.h"

namespace ostrabel {

// Width and height of a Windows bitmap (BMP/DIB file), decided from its headers, masks, colour
// table and length alone. Fails with EReadError or EInvalidGraphic as a bitmap loader would. Of
// the bitmaps it reads, nothing for those a browser shows no picture for: an empty file, a
// header size the browser does not read, a side over 65535, more pixels than its limit.
// `refusals` says whether a refused bitmap raises its failure or gives nothing.
std::optional<PictureSize> ReadBitmapSize(ByteSource& source, Refusals refusals = Refusals::kRaise);

}  // namespace ostrabel
