#pragma once

#include <string>
#include <string_view>

namespace ostrabel {

// The file a browser reads for a picture name taken as a relative URL: without its ?query and
// #fragment, backslashes read as slashes, %XX decoded (a % without two hex digits stays).
std::string FilePathOfUrl(std::string_view url);

}  // namespace ostrabel
