// The document in hand: its lines and what its tags name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"

namespace ostrabel {

struct Document {
  // The lines, without their line ends.
  std::vector<std::string> Lines;
  // The bytes from the first end-of-text (SUB) byte on, kept so saving loses nothing.
  std::string TextTail;
  // Whether saving would write other bytes than were read: a rewritten tag, or a line end that
  // becomes CR LF. An unchanged document is not written at all.
  bool Changed = false;
  // Bytes of the pictures the document's tags name; 128 bits, so any number of tags naming files
  // of any 64-bit size adds up exactly.
  ByteTotal ImageBytes = 0;
};

}  // namespace ostrabel
