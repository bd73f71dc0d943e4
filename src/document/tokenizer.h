// Reading a page as a browser's tokenizer reads it, as far as finding its IMG start tags takes:
// where a tag starts and ends (quotes, a '>' inside a quoted value), comments, raw-text
// elements, carried from one line to the next. What is done with an IMG tag is the handler's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrabel {

// The white space that separates attributes in a browser: blank, tab, LF, FF and CR.
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Where a browser's tokenizer stands inside a start or end tag. Quotes open only where a value
// begins, and each quoted stretch ends at the next quote of its own kind.
enum class TagState : uint8_t {
  TagName,
  BeforeName,
  Name,
  AfterName,
  BeforeValue,
  DoubleQuoted,
  SingleQuoted,
  Unquoted,
  AfterQuoted,
};

bool IsQuoted(TagState state);

// The state after one more character of a tag; '>' outside quotes, which ends the tag, is the
// caller's to handle.
TagState NextTagState(TagState state, char c);

// A slash between attributes: no part of any attribute, at most the self-closing mark.
bool IsLooseSlash(TagState before, char c);

// What a browser is reading where a line ends; it carries over to the next line of the
// document, since elements, tags and comments run over line ends.
struct ScanState {
  enum class Mode : uint8_t { Text, InTag, Comment, BogusComment, RawText, Plaintext };
  Mode mode = Mode::Text;
  TagState tag = TagState::BeforeName;
  // The raw-text element being read (RawText), or the one the open tag starts (InTag).
  uint8_t raw = 0;

  // The line end between two lines is white space to an open tag.
  void EndLine() {
    if (mode == Mode::InTag) tag = NextTagState(tag, '\r');
  }
};

// What becomes of each IMG start tag the tokenizer finds whole.
class ImgTagHandler {
 public:
  // The new text for the tag whose text (between '<' and '>', from the three letters on) is
  // `tagText`; valid until the next call.
  virtual std::string_view Rewrite(std::string_view tagText) = 0;

 protected:
  ~ImgTagHandler() = default;
};

// Where the tokenizer hands each rewritten tag, changed or not: the tag text's start in the line,
// its length there, and its new text (valid for the call only).
class EditSink {
 public:
  virtual void Edit(size_t start, size_t oldLength, std::string_view text) = 0;

 protected:
  ~EditSink() = default;
};

// One forward pass over a line, from the state the line before left (a fresh state for the first
// line), which it leaves as this line ends. Each IMG tag that lies whole within the line goes to
// `tags`, and its new text to `sink`; what was written is never read again. A tag cut off by the
// end of the line, or with a '>' inside a quoted value, is left alone.
void ScanLine(std::string_view line, ScanState& state, ImgTagHandler& tags, EditSink& sink);

}  // namespace ostrabel
