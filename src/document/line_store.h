// A document as lines of bytes, and back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "document/document.h"

namespace ostrabel {

// Replaces the document's lines and tail by those of `bytes`: CR LF and a lone CR end a line, LF
// is line content, SUB ends the text (it and all after it become the tail), NUL is content.
// A text of one line keeps the buffer it came in, so a huge one-line page is not copied.
void SplitText(std::string bytes, Document& document);

// Every line followed by CR LF, then the tail unchanged.
std::string JoinText(const std::vector<std::string>& lines, std::string_view tail);

// Fills the document from the opened file's content.
void LoadDocument(DocumentFile& file, Document& document);

// Writes the document's lines back over the file, safely (the old content survives any
// failure). A document whose bytes would not change is not written, only checked as a write
// would check it. The document is left as it was; it is not const only so a one-line document can
// be written from its own buffer.
void SaveDocument(DocumentFile& file, Document& document);

}  // namespace ostrabel
