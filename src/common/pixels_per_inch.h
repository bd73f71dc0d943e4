// The logical pixels per inch of a screen when there is none to ask.
#pragma once

#include <cstdint>

namespace ostrabel {

inline constexpr int32_t kDefaultPixelsPerInch = 96;

}  // namespace ostrabel
