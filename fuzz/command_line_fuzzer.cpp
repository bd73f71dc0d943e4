// Splitting a whole command-line text: no argument is empty, none holds a double quote (they only
// group), and none holds a separator unless a quoted stretch put it there. Then reading the
// arguments as options: every mask is one of the arguments, in their order; without a "--" no
// mask begins with '-'; an unknown option is an argument that begins with '-'.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/read_options.h"
#include "common/command_line.h"

namespace {

void CheckOptions(const std::vector<std::string>& arguments) {
  ostrabel::Options options;
  const ostrabel::Command command = ostrabel::ReadOptions(arguments, options);
  if (command.action == ostrabel::Action::kUnknownOption && !command.unknown.starts_with('-')) {
    std::abort();
  }
  const bool separated = std::find(arguments.begin(), arguments.end(), "--") != arguments.end();
  size_t next = 0;
  for (const std::string& mask : options.FileMasks) {
    while (next < arguments.size() && arguments[next] != mask) ++next;
    if (next == arguments.size()) std::abort();  // not an argument, or out of order
    if (!separated && mask.starts_with('-')) std::abort();
    ++next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool quoted = text.find('"') != std::string_view::npos;
  size_t total = 0;
  const std::vector<std::string> arguments = ostrabel::SplitCommandLine(text);
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument.find('"') != std::string::npos) std::abort();
    for (char c : argument) {
      const auto code = static_cast<unsigned char>(c);
      if (!quoted && code >= 1 && code <= 32) std::abort();
    }
    total += argument.size();
  }
  if (total > text.size()) std::abort();  // nothing is made up
  CheckOptions(arguments);
  return 0;
}
