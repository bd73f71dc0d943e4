// A document's text as tests look at it: its lines and the bytes a save writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace ostrabel::test {

// The bytes a save of the document writes, gathered from its pieces.
std::string SavedText(const Document& document);

// The text a save writes (before the tail), edits in their place, cut at each CR LF.
std::vector<std::string> LinesOf(const Document& document);

// Every line followed by CR LF, then the tail: what the saved bytes of such lines must be.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view tail = "");

}  // namespace ostrabel::test
