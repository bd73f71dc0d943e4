#pragma once

#include <string_view>

namespace ostrabel {

// Directory-search matching, without regard to (ASCII) case: '*' matches any run of characters,
// '?' any one character, or none at the end of the name.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace ostrabel
