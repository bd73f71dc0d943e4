#pragma once

#include <string>
#include <string_view>

namespace ostrabel {

// The tool's own message texts are written in UTF-8 in the source; this gives one of them in the
// system's 8-bit character set (UTF-8 on Linux, Windows-1252 on Windows). Only for the tool's
// own texts: file names and other bytes from outside are never converted.
std::string SystemText(std::string_view ownText);

}  // namespace ostrabel
