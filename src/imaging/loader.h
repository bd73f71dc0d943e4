// Every picture is measured through here: the reader its kind names, served through one bound.
#pragma once

#include <cstdint>
#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"
#include "imaging/picture_kind.h"

namespace ostrabel {

// The width and height the reader for `kind` finds in `source` (ReaderFor chooses it), read
// through the bound (imaging/bounded_source.h); nothing
// where the picture is not measurable (kUnsupported, or a GIF or PNG too short to hold its
// size). The JPEG, bitmap and metafile readers raise their failures with kind and message.
std::optional<PictureSize> MeasurePicture(ByteSource& source, PictureKind kind,
                                          int32_t screenPixelsPerInch);

}  // namespace ostrabel
