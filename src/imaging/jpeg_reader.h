#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"
#include "imaging/refusals.h"

namespace ostrabel {

// Width and height from a JPEG datastream's frame header, read through libjpeg up to the first
// start-of-scan, as a browser shows them: at the Exif density where it agrees with the Exif pixel
// size, and swapped when the Exif orientation turns the picture by a quarter (5 to 8). The
// library sees at most kPictureReadBound bytes. Fails with EJPEG (libjpeg's message code) where
// the library refuses the stream; nothing for an empty file or a picture over the browser's
// pixel limit, which a browser does not show either.
// `refusals` says whether a stream the library refuses raises EJPEG or gives nothing; a failure
// of the medium is raised either way.
std::optional<PictureSize> ReadJpegSize(ByteSource& source, Refusals refusals = Refusals::kRaise);

}  // namespace ostrabel
