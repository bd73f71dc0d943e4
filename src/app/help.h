#pragma once

#include "common/output.h"

namespace ostrabel {

inline constexpr const char* kBannerLine = "Ostrabel v1.03 (c) 2026 the Ostrabel developers";

// The usage text printed for /?.
void ShowHelp(Output& console);

}  // namespace ostrabel
