#pragma once

#include <string>
#include <vector>

#include "common/options.h"

namespace ostrabel {

enum class Action { kRun, kShowHelp, kShowVersion, kUnknownOption };

struct Command {
  Action action = Action::kRun;
  // The argument that ended the reading as an unknown option.
  std::string unknown;
};

// The old slash forms: /r, /a, /s and /n (any case) set their flags and "/?" asks for help;
// anything else starting with '/' is a mask, as it always was. The Unix forms: -r, -a, -s, -n,
// combined (-rn), -h and --help, --version, and "--" after which every argument is a mask; any
// other argument starting with '-' is an unknown option. Help, the version and an unknown option
// stop the reading. Every other argument is a mask, in the order given.
Command ReadOptions(const std::vector<std::string>& arguments, Options& options);

}  // namespace ostrabel
