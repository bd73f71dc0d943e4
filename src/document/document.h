// The document in hand: the bytes as read, and the tags a rewrite changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/edit_log.h"

namespace ostrabel {

// Lines are not stored one by one: they are walked in the read bytes (document/line_store.h),
// so a page of millions of empty lines costs no more memory than its bytes. A rewrite is kept as
// edits of those bytes, each the text of one tag.
struct Document {
  // The whole content as read.
  std::string Bytes;
  // Where the text ends: the first end-of-text (SUB) byte, or the end. The bytes from there on
  // are the tail, kept so saving loses nothing.
  size_t TextEnd = 0;
  // The rewritten tags, in the order of their starts; each lies within one line.
  EditLog Edits;
  // The number of bytes a save writes: every line with CR LF, edits in their place, then the
  // tail.
  uint64_t SavedBytes = 0;
  // Whether saving would write other bytes than were read: a rewritten tag, or a line end that
  // becomes CR LF. An unchanged document is not written at all.
  bool Changed = false;
};

}  // namespace ostrabel
