#include "common/command_line.h"

namespace ostrabel {

namespace {
constexpr size_t kArgumentLimit = 4096;
bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}
}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> arguments;
  size_t i = 0;
  for (;;) {
    for (;;) {
      while (i < text.size() && IsSeparator(text[i])) ++i;
      if (i + 1 < text.size() && text[i] == '"' && text[i + 1] == '"') {
        i += 2;
        continue;
      }
      break;
    }
    std::string argument;
    while (i < text.size() && !IsSeparator(text[i]) && argument.size() < kArgumentLimit) {
      if (text[i] == '"') {
        ++i;
        while (i < text.size() && text[i] != '"') argument.push_back(text[i++]);
        if (i < text.size()) ++i;  // the closing quote
      } else {
        argument.push_back(text[i++]);
      }
    }
    // Only the end of the text gives an empty argument, and it ends the list.
    if (argument.empty()) break;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace ostrabel
