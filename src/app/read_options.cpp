#include "app/read_options.h"

#include "common/text.h"

namespace ostrabel {

namespace {

// "/r" and the like, as the old program read them; false for anything else.
bool ReadSlashFlag(const std::string& argument, Options& options) {
  const std::string upper = UpperCase(argument);
  if (upper == "/R") {
    options.RetagAll = true;
  } else if (upper == "/A") {
    options.AltFromName = true;
  } else if (upper == "/S") {
    options.WithSubfolders = true;
  } else if (upper == "/N") {
    options.ShowOnly = true;
  } else {
    return false;
  }
  return true;
}

// "-r", "-rn", "-h": the letters of one dash argument. An unknown letter makes the whole
// argument unknown, and nothing of it is taken.
Action ReadDashFlags(const std::string& argument, Options& options) {
  const std::string letters = argument.substr(1);
  if (letters.empty() || letters.find_first_not_of("rasnh") != std::string::npos) {
    return Action::kUnknownOption;
  }
  if (letters.find('h') != std::string::npos) return Action::kShowHelp;
  for (const char letter : letters) {
    if (letter == 'r') options.RetagAll = true;
    if (letter == 'a') options.AltFromName = true;
    if (letter == 's') options.WithSubfolders = true;
    if (letter == 'n') options.ShowOnly = true;
  }
  return Action::kRun;
}

}  // namespace

Command ReadOptions(const std::vector<std::string>& arguments, Options& options) {
  bool namesOnly = false;
  for (const std::string& argument : arguments) {
    if (namesOnly) {
      options.FileMasks.push_back(argument);
    } else if (argument == "/?" || argument == "--help") {
      return {Action::kShowHelp, {}};
    } else if (argument == "--version") {
      return {Action::kShowVersion, {}};
    } else if (argument == "--") {
      namesOnly = true;
    } else if (argument.starts_with('-')) {
      const Action action =
          argument.starts_with("--") ? Action::kUnknownOption : ReadDashFlags(argument, options);
      if (action != Action::kRun) return {action, action == Action::kShowHelp ? "" : argument};
    } else if (!ReadSlashFlag(argument, options)) {
      options.FileMasks.push_back(argument);
    }
  }
  return {Action::kRun, {}};
}

}  // namespace ostrabel
