#pragma once

#include <string>
#include <vector>

#include "common/options.h"

namespace ostrabel {

enum class Action { kRun, kShowHelp };

// /r, /a, /s and /n (any case) set their flags, "/?" asks for help and stops the reading, and any
// other argument becomes the file mask, the last one winning.
Action ReadOptions(const std::vector<std::string>& arguments, Options& options);

}  // namespace ostrabel
