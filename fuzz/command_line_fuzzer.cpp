// Splitting a whole command-line text: no argument is empty, none holds a double quote (they only
// group), and none holds a separator unless a quoted stretch put it there.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool quoted = text.find('"') != std::string_view::npos;
  size_t total = 0;
  for (const std::string& argument : ostrabel::SplitCommandLine(text)) {
    if (argument.empty() || argument.find('"') != std::string::npos) std::abort();
    for (char c : argument) {
      const auto code = static_cast<unsigned char>(c);
      if (!quoted && code >= 1 && code <= 32) std::abort();
    }
    total += argument.size();
  }
  if (total > text.size()) std::abort();  // nothing is made up
  return 0;
}
