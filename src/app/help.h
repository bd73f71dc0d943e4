#pragma once

#include <string>

#include "common/output.h"

namespace ostrabel {

// "Ostrabel vX.YY (c) 2026 the Ostrabel developers", the version from the build.
std::string BannerLine();

// The usage text printed for /?.
void ShowHelp(Output& console);

}  // namespace ostrabel
