#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// A WebP picture ("RIFF" size "WEBP") as Chromium shows it: the frame size of a simple lossy
// (VP8) or lossless (VP8L) file, the canvas of an extended (VP8X) one, animated or not. Nothing
// when Chromium would show no picture: a broken or cut header, a chunk past its parent, a
// frame that does not fit the canvas, no frame at all. Exif does not turn a WebP.
std::optional<PictureSize> ReadWebpSize(ByteSource& source);

}  // namespace ostrabel
