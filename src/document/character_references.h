// Attribute values as a browser reads them: character references decoded.
#pragma once

#include <string>
#include <string_view>

namespace ostrabel {

// Appends `raw`, an attribute value as the page writes it, to `out` with every character
// reference replaced by its text in UTF-8, by the rules a browser applies inside attribute values:
// named references from HTML's table (the longest name that matches; one without its ';' only
// where neither '=' nor a letter or digit follows), decimal and hexadecimal ones with or without
// ';' (0, surrogates and values past U+10FFFF give U+FFFD; 0x80 to 0x9F are read as
// Windows-1252). Every other byte is kept as it is.
void DecodeAttributeValue(std::string_view raw, std::string& out);

}  // namespace ostrabel
