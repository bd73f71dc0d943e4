// The document in hand: the bytes as read, and the tags a rewrite changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/edit_log.h"

namespace ostrabel {

// A rewrite is kept as edits of the read bytes, each the text of one tag; nothing is kept per
// line, so a page of millions of lines costs no more memory than its bytes.
struct Document {
  // The whole content as read.
  std::string Bytes;
  // Where the text ends: the first end-of-text (SUB) byte, or the end. The bytes from there on
  // are the tail, kept so saving loses nothing.
  size_t TextEnd = 0;
  // The rewritten tags, in the order of their starts; a tag may run over line ends.
  EditLog Edits;
  // The number of bytes a save writes: the read bytes with the edits in their place.
  uint64_t SavedBytes = 0;
  // Whether saving would write other bytes than were read: a rewritten tag. An unchanged
  // document is not written at all.
  bool Changed = false;
};

}  // namespace ostrabel
