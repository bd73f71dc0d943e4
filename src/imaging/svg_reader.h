#pragma once

#include <optional>

#include "common/byte_source.h"
#include "common/picture_size.h"

namespace ostrabel {

// How far into an SVG file its root element's start tag may end: a prologue longer than this
// (comments, a doctype) leaves the picture unmeasured.
inline constexpr int64_t kSvgScanBytes = int64_t{1} << 20;

// An SVG picture as Chromium shows it in an IMG tag, from its root element's start tag alone: the
// width and height in absolute units (px, in, cm, mm, Q, pt, pc; em and rem as 16 px), rounded
// half up; one of them and the viewBox's proportion for the other; 300 by 150 for what neither
// gives. Nothing where Chromium lays the picture out at its container's width (a viewBox and no
// absolute size), where a size rounds to 0, or where the size could not be told from the start
// tag for certain: units that follow a font or the viewport, calc(), an internal DTD subset that
// declares entities, a root that is not the SVG namespace's svg or is never closed, malformed
// markup before the end of the start tag, a file not in UTF-8. Nothing is fetched and no entity
// is expanded; at most kSvgScanBytes are read, and a few kilobytes at the file's end.
std::optional<PictureSize> ReadSvgSize(ByteSource& source);

}  // namespace ostrabel
