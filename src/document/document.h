// The document in hand: the bytes as read, the lines a rewrite changed, and what its tags name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"

namespace ostrabel {

// A line whose text a rewrite changed: where it starts in the read bytes, its length there
// (without its line end), and its new text.
struct LineReplacement {
  size_t Start = 0;
  size_t OldLength = 0;
  std::string Text;
};

// Lines are not stored one by one: they are walked in the read bytes (document/line_store.h),
// so a page of millions of empty lines costs no more memory than its bytes.
struct Document {
  // The whole content as read.
  std::string Bytes;
  // Where the text ends: the first end-of-text (SUB) byte, or the end. The bytes from there on
  // are the tail, kept so saving loses nothing.
  size_t TextEnd = 0;
  // The changed lines, in the order of their starts.
  std::vector<LineReplacement> Replacements;
  // The number of bytes a save writes: every line with CR LF, replacements in their place, then
  // the tail.
  uint64_t SavedBytes = 0;
  // Whether saving would write other bytes than were read: a rewritten tag, or a line end that
  // becomes CR LF. An unchanged document is not written at all.
  bool Changed = false;
  // Bytes of the pictures the document's tags name; 128 bits, so any number of tags naming files
  // of any 64-bit size adds up exactly.
  ByteTotal ImageBytes = 0;
};

}  // namespace ostrabel
