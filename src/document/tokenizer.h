// Reading a page as a browser reads it, as far as finding its IMG start tags takes: where a tag
// starts and ends (quotes, a '>' inside a quoted value, line ends of any kind inside), comments,
// raw-text elements and the script's escaped text, foreign content (svg, math) and its CDATA,
// templates, pictures and the page's first <base>. What is done with an IMG tag is the handler's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

inline bool IsQuoted(TagState state) {
  return state == TagState::DoubleQuoted || state == TagState::SingleQuoted;
}

// The state after one more character of a tag; '>' outside quotes, which ends the tag, is the
// caller's to handle. Inline: it runs for every character of every tag.
inline TagState NextTagState(TagState state, char c) {
  switch (state) {
    case TagState::DoubleQuoted:
      return c == '"' ? TagState::AfterQuoted : state;
    case TagState::SingleQuoted:
      return c == '\'' ? TagState::AfterQuoted : state;
    case TagState::TagName:
      return IsSpace(c) || c == '/' ? TagState::BeforeName : state;
    case TagState::Unquoted:
      return IsSpace(c) ? TagState::BeforeName : state;
    case TagState::BeforeValue:
      if (IsSpace(c)) return state;
      if (c == '"') return TagState::DoubleQuoted;
      if (c == '\'') return TagState::SingleQuoted;
      return TagState::Unquoted;
    case TagState::Name:
    case TagState::AfterName:
      if (IsSpace(c)) return TagState::AfterName;
      if (c == '/') return TagState::BeforeName;
      if (c == '=') return TagState::BeforeValue;
      return TagState::Name;
    case TagState::BeforeName:
    case TagState::AfterQuoted:
      return IsSpace(c) || c == '/' ? TagState::BeforeName : TagState::Name;
  }
  return state;
}

// A slash between attributes: no part of any attribute, at most the self-closing mark.
inline bool IsLooseSlash(TagState before, char c) {
  return c == '/' && (before == TagState::BeforeName || before == TagState::Name ||
                      before == TagState::AfterName || before == TagState::AfterQuoted);
}

// The value of the first attribute named `lowerName` (lower case) in a tag's text after its name,
// freed of its quotes, as written; nothing when the tag has none of that name.
std::optional<std::string_view> FindAttribute(std::string_view afterName,
                                              std::string_view lowerName);

// Where an IMG tag stands, as far as its rewrite depends on it.
struct ImgTagPlace {
  // Inside a comment: the browser reads no tag there, and the rewrite must not end the comment.
  bool InComment = false;
  // Inside a <picture> that has a <source> before the tag: the browser chooses the picture.
  bool InPictureWithSource = false;
  // A line feed follows the tag's '>'.
  bool LineFeedAfter = false;
};

// What becomes of the tags that matter.
class TagHandler {
 public:
  // An IMG start tag (img, or image outside foreign content) whose text, between '<' and '>'
  // from its name on, is `tagText`. Gives the new text, valid until the next call; `tagText`
  // itself keeps the tag as it is.
  virtual std::string_view ImgTag(std::string_view tagText, const ImgTagPlace& place) = 0;
  // The first <base> start tag with an href that counts (not in a template, not foreign): the
  // href's value as written.
  virtual void BaseHref(std::string_view href) = 0;

 protected:
  ~TagHandler() = default;
};

// Where the scan hands each rewritten tag (but one its handler keeps): the tag text's start in the
// page, its length there, and its new text (valid for the call only).
class EditSink {
 public:
  virtual void Edit(size_t start, size_t oldLength, std::string_view text) = 0;

 protected:
  ~EditSink() = default;
};

// One forward pass over a page's text. Each IMG tag the browser reads whole goes to `tags`, and
// its new text to `sink`; what was written is never read again. A tag cut off by the end of the
// text is left alone, as a browser drops it.
void ScanPage(std::string_view text, TagHandler& tags, EditSink& sink);

// The href of the page's first <base> that has one, as written, read as ScanPage reads; nothing
// when the page has none. Costs a search for "<base" unless the page holds one.
std::optional<std::string_view> FirstBaseHref(std::string_view text);

}  // namespace ostrabel
