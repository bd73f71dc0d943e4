// Which width and height an IMG tag is written with: the page must show its pictures at the size
// it showed them before, now with both sizes stated.
#pragma once

#include <string>
#include <string_view>

#include "common/picture_measure.h"

namespace ostrabel {

// Decides the width and height to write for a tag that gave `givenWidth` and `givenHeight`
// (empty: not given) and whose src is `src`, measuring the picture the browser shows, `shown`,
// through `measure` where a size is missing or `retagAll` asks for it (a SPACE.GIF picture is never
// measured again). The values are left in `width` and `height`:
// - no picture to measure (`shown` null: the browser sizes it itself, or its folder is unknown):
//   kept, whatever they are, also under /r;
// - both given (and not measured again): kept;
// - the picture cannot be measured: the given values, whatever they are, are kept;
// - one given as a whole number: kept, the other follows the picture's proportions, rounded half
//   up; one given as anything else (100%, 20em): kept, the other stays as it was;
// - otherwise both are the measured numbers.
void DecideSizes(std::string_view givenWidth, std::string_view givenHeight, bool retagAll,
                 std::string_view src, const PictureName* shown, PictureMeasure& measure,
                 std::string& width, std::string& height);

}  // namespace ostrabel
