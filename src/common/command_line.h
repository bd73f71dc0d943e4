#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrabel {

// Splits a whole command-line text into arguments, the program's name first. Separators are the
// characters 1 to 32; double quotes only group and are dropped; a lone "" at the start of an
// argument is skipped; outside quoted stretches an argument ends after 4096 characters.
std::vector<std::string> SplitCommandLine(std::string_view text);

}  // namespace ostrabel
