/*
 * Reads arguments in order: /r and /a set flags in either case, an exact /? returns help at once,
 * and any other argument replaces the mask, the last one winning.
 */
#include "app/options.h"

#include "common/text.h"

namespace ostrabel {

Action ReadOptions(const std::vector<std::string>& arguments, RunState& state) {
  for (const std::string& argument : arguments) {
    const std::string upper = UpperCase(argument);
    if (upper == "/R") {
      state.RetagAll = true;
    } else if (upper == "/A") {
      state.AltFromName = true;
    } else if (argument == "/?") {
      return Action::kShowHelp;
    } else {
      state.FileMask = argument;
    }
  }
  return Action::kRun;
}

}  // namespace ostrabel
