// A document as lines of bytes, and back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/run_state.h"

namespace ostrabel {

struct DocumentText {
  std::vector<std::string> lines;  // without their line ends
  std::string tail;                // from the first SUB (end-of-text) byte on, kept as it was
};

// CR LF and a lone CR end a line; LF is line content; SUB ends the text; NUL is content.
DocumentText SplitText(std::string_view bytes);

// Every line followed by CR LF, then the tail unchanged.
std::string JoinText(const std::vector<std::string>& lines, std::string_view tail);

// Replaces state.Lines (and its tail) by the lines of the named file.
void LoadDocument(const std::string& fileName, RunState& state);

// Writes state.Lines back over the named file, safely (the old content survives any failure).
// state is left as it was; it is not const only so a one-line document can be written from
// its own buffer.
void SaveDocument(const std::string& fileName, RunState& state);

}  // namespace ostrabel
