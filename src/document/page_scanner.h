// The reading of one page, as the tokenizer does it: tokenizer.cpp reads data and tags,
// page_text.cpp comments, raw text and a script's text. For the document folder only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/text.h"
#include "document/foreign_content.h"
#include "document/tag_names.h"
#include "document/tokenizer.h"

namespace ostrabel {

// One forward pass over a page's text, for ScanPage and FirstBaseHref.
class PageScanner {
 public:
  PageScanner(std::string_view text, TagHandler* tags, EditSink* sink)
      : text_(text), data_(text.data()), size_(text.size()), tags_(tags), sink_(sink) {}

  // Stop at the first counting <base> with an href, and only note its value.
  void StopAtBase() { stopAtBase_ = true; }
  std::optional<std::string_view> BaseHref() const { return baseHref_; }

  void Run();

 private:
  enum class Mode : uint8_t {
    Data,
    Comment,
    BogusComment,
    RawText,
    Script,
    CData,
    Plaintext,
    Done
  };
  enum class ScriptState : uint8_t { Plain, Escaped, DoubleEscaped };

  size_t Find(char c, size_t from) const { return Find(c, from, size_); }
  size_t Find(char c, size_t from, size_t limit) const {
    if (from >= limit) return limit;
    const void* hit = std::memchr(data_ + from, c, limit - from);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data_) : limit;
  }

  // The end of a tag name that starts at `from`: white space, a slash or '>', or the end.
  size_t NameEnd(size_t from) const {
    size_t end = from;
    while (end < size_ && !IsSpace(data_[end]) && data_[end] != '/' && data_[end] != '>') ++end;
    return end;
  }

  // Walks a tag from the end of its name to the '>' that closes it, `limit` when the text ends
  // first. Notes whether the tag closes itself ("/>" with the slash loose).
  size_t ScanTag(size_t from, size_t limit, bool& selfClosing) const {
    TagState state = TagState::TagName;
    bool looseSlashLast = false;
    for (size_t i = from; i < limit; ++i) {
      const char c = data_[i];
      if (c == '>' && !IsQuoted(state)) {
        selfClosing = looseSlashLast;
        return i;
      }
      const TagState before = state;
      state = NextTagState(state, c);
      looseSlashLast = c == '/' && (IsLooseSlash(before, c) || before == TagState::TagName);
      // Nothing inside a quoted value changes the state before its closing quote: skip to it.
      if (IsQuoted(state)) {
        const size_t closing = Find(c, i + 1, limit);
        if (closing == limit) return limit;
        i = closing - 1;
      }
    }
    return limit;
  }

  // "</name" in any case at `lessThan`, followed by white space, '/' or '>': the end tag of a
  // raw-text element, which the text must go on after.
  bool IsEndTagOf(size_t lessThan, std::string_view lower) const {
    const size_t after = lessThan + 2 + lower.size();
    return after < size_ && data_[lessThan + 1] == '/' &&
           EqualsLower(text_.substr(lessThan + 2, lower.size()), lower) &&
           (IsSpace(data_[after]) || data_[after] == '/' || data_[after] == '>');
  }

  size_t ReadData(size_t position);

  size_t ReadStartTag(size_t lessThan);

  // What a start tag read by HTML's rules changes: the tag text runs from `nameStart` to `close`.
  void StartTag(const NameEntry* entry, size_t nameStart, size_t close, size_t nameLength,
                bool selfClosing);

  size_t ReadEndTag(size_t lessThan);

  void NoteBase(std::string_view afterName);

  // The IMG tag whose text runs from `start` to `close`.
  void ImgTag(size_t start, size_t close, bool inComment);

  // Comments, raw text and a script's text (page_text.cpp).
  size_t ReadComment(size_t position);
  size_t ReadRawText(size_t position);
  size_t ReadScript(size_t position);
  bool IsScriptNameAt(size_t at) const;
  size_t EndScript(size_t lessThan);

  const std::string_view text_;
  const char* const data_;
  const size_t size_;
  TagHandler* const tags_;
  EditSink* const sink_;
  Mode mode_ = Mode::Data;
  ScriptState script_ = ScriptState::Plain;
  std::string_view rawName_;  // the raw-text element being read, in lower case
  bool rawEnd_ = false;       // the next end tag is the raw-text element's own
  // Where a comment's closing dashes may begin: after the opening ones.
  size_t dashFloor_ = 0;
  size_t bangFloor_ = 0;
  ForeignContent foreign_;
  uint64_t templates_ = 0;
  uint64_t pictures_ = 0;
  bool sourceInPicture_ = false;
  bool baseSeen_ = false;
  bool stopAtBase_ = false;
  std::optional<std::string_view> baseHref_;
};

}  // namespace ostrabel
