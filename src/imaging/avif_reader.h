#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// An AVIF picture (an ISO BMFF file whose brands name avif or avis) as Chromium shows it: the
// primary item's own `ispe`, cut by its `clap` where Chromium applies one (a clean aperture whose
// origin is the top left corner), turned by its `irot` (1 and 3 swap width and height; `imir`
// changes nothing); for an image sequence whose major brand is avis, its first track's size.
// Nothing for HEIF files that are not AVIF, broken or cut boxes, a missing primary item or
// `ispe`, a property index past the properties, or a picture over the decoder's limits.
std::optional<PictureSize> ReadAvifSize(ByteSource& source);

}  // namespace ostrabel
