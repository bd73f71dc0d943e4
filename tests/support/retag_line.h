// One text's IMG tags rewritten on their own, for the tag tables, the fuzz target and the
// benchmark: the tokenizer and the IMG rewrite as a document's rewriting uses them, on a text
// that may hold line ends of any kind.
#pragma once

#include <string>
#include <string_view>

#include "document/img_tag.h"

namespace ostrabel::test {

// The text with each IMG tag that lies within it rewritten, read as a whole page.
// Returns false, leaving `rewritten` alone, when the line holds no IMG tag to rewrite. Adds the
// sizes of the pictures the tags name to `pictureBytes`.
bool RetagLine(std::string_view line, const RetagContext& context, std::string& rewritten,
               ByteTotal& pictureBytes);

}  // namespace ostrabel::test
