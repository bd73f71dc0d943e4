#include "app/read_options.h"

#include "common/text.h"

namespace ostrabel {

Action ReadOptions(const std::vector<std::string>& arguments, Options& options) {
  for (const std::string& argument : arguments) {
    const std::string upper = UpperCase(argument);
    if (upper == "/R") {
      options.RetagAll = true;
    } else if (upper == "/A") {
      options.AltFromName = true;
    } else if (upper == "/S") {
      options.WithSubfolders = true;
    } else if (upper == "/N") {
      options.ShowOnly = true;
    } else if (argument == "/?") {
      return Action::kShowHelp;
    } else {
      options.FileMask = argument;
    }
  }
  return Action::kRun;
}

}  // namespace ostrabel
