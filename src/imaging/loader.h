// Every picture is measured through here: the reader its kind names, served through one bound.
#pragma once

#include <cstdint>
#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"
#include "imaging/picture_kind.h"
#include "imaging/refusals.h"

namespace ostrabel {

// The width and height the reader for `kind` finds in `source` (ReaderFor chooses it), read
// through the bound (imaging/bounded_source.h); nothing where the picture is not measurable: a
// kind not supported, or a picture the browser would not show. The JPEG, bitmap and metafile
// readers raise their failures with kind and message; the JPEG and bitmap readers only with
// `refusals` kRaise.
std::optional<PictureSize> MeasurePicture(ByteSource& source, PictureKind kind,
                                          int32_t screenPixelsPerInch,
                                          Refusals refusals = Refusals::kRaise);

}  // namespace ostrabel
