// Which width and height an IMG tag is written with: the page must show its pictures at the size
// it showed them before, now with both sizes stated.
#pragma once

#include <string>
#include <string_view>

#include "common/picture_measure.h"

namespace ostrabel {

// Decides the width and height to write for a tag that gave `givenWidth` and `givenHeight`
// (empty: not given) and names the picture `src`, measuring it through `measure` where a size is
// missing or `retagAll` asks for it (a SPACE.GIF picture is never measured again). The values are
// left in `width` and `height`:
// - both given (and not measured again): kept;
// - the picture cannot be measured: the given values, whatever they are, are kept;
// - one given as a whole number: kept, the other follows the picture's proportions, rounded half
//   up; one given as anything else (100%, 20em): kept, the other stays as it was;
// - otherwise both are the measured numbers.
void DecideSizes(std::string_view givenWidth, std::string_view givenHeight, bool retagAll,
                 const std::string& src, PictureMeasure& measure, std::string& width,
                 std::string& height);

}  // namespace ostrabel
