#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// An icon or cursor file (type 1 or 2) as Chromium shows it: the size its directory gives for
// the entry Chromium picks, the largest (a 0 byte meaning 256), of two equal the one with more
// bits per pixel, of two alike the first. Nothing for a directory with no entries, one the file
// cuts short, or an entry whose picture would start inside the directory.
std::optional<PictureSize> ReadIcoSize(ByteSource& source);

}  // namespace ostrabel
