#include "document/tokenizer.h"

#include <cstring>
#include <iterator>

#include "common/text.h"

namespace ostrabel {

bool IsQuoted(TagState state) {
  return state == TagState::DoubleQuoted || state == TagState::SingleQuoted;
}

TagState NextTagState(TagState state, char c) {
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

bool IsLooseSlash(TagState before, char c) {
  return c == '/' && (before == TagState::BeforeName || before == TagState::Name ||
                      before == TagState::AfterName || before == TagState::AfterQuoted);
}

namespace {

bool IsLetter(char c) {
  const char lower = static_cast<char>(c | 0x20);
  return lower >= 'a' && lower <= 'z';
}

// Elements whose content a browser takes as text, never as tags, up to their own end tag.
constexpr std::string_view kRawTextNames[] = {"",    "SCRIPT", "STYLE",   "TEXTAREA", "TITLE",
                                              "XMP", "IFRAME", "NOEMBED", "NOFRAMES", "PLAINTEXT"};
constexpr uint8_t kPlaintext = 9;

uint8_t RawTextKind(std::string_view tagName) {
  for (uint8_t kind = 1; kind < std::size(kRawTextNames); ++kind) {
    if (EqualsUpper(tagName, kRawTextNames[kind])) return kind;
  }
  return 0;
}

class LineScanner {
 public:
  LineScanner(std::string_view line, ScanState& state, ImgTagHandler& tags, EditSink& sink)
      : line_(line),
        data_(line.data()),
        size_(line.size()),
        state_(state),
        tags_(tags),
        sink_(sink) {}

  // One pass over the line: each IMG tag's new text goes to the sink, and what was written is
  // never scanned again. Every search goes forward from where the last one ended.
  void Run() {
    size_t position = 0;
    while (position < size_) {
      switch (state_.mode) {
        case ScanState::Mode::Text:
          position = ReadText(position);
          break;
        case ScanState::Mode::InTag:
          position = ReadTagRest(position);
          break;
        case ScanState::Mode::Comment:
          position = ReadComment(position);
          break;
        case ScanState::Mode::BogusComment: {
          const size_t end = Find('>', position, size_);
          if (end < size_) state_.mode = ScanState::Mode::Text;
          position = end + 1;
          break;
        }
        case ScanState::Mode::RawText:
          position = ReadRawText(position);
          break;
        case ScanState::Mode::Plaintext:
          position = size_;
          break;
      }
    }
  }

 private:
  size_t Find(char c, size_t from, size_t limit) const {
    if (from >= limit) return limit;
    const void* hit = std::memchr(data_ + from, c, limit - from);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data_) : limit;
  }

  // Walks a tag from `from` to the '>' that closes it, which is `limit` when the tag runs on.
  // Notes a '>' inside a quoted value on the way.
  size_t ScanTag(size_t from, size_t limit, TagState& state, bool& closeInQuotes) const {
    for (size_t i = from; i < limit; ++i) {
      const char c = data_[i];
      if (c == '>') {
        if (!IsQuoted(state)) return i;
        closeInQuotes = true;
      }
      state = NextTagState(state, c);
    }
    return limit;
  }

  // The end of a tag name that starts at `from`: white space, a slash or '>', or `limit`.
  size_t NameEnd(size_t from, size_t limit) const {
    size_t end = from;
    while (end < limit && !IsSpace(data_[end]) && data_[end] != '/' && data_[end] != '>') ++end;
    return end;
  }

  // An IMG start tag: the three letters, then white space or a slash.
  bool IsImgStart(size_t lessThan, size_t limit) const {
    const size_t name = lessThan + 1;
    return name + 3 < limit && EqualsUpper(line_.substr(name, 3), "IMG") &&
           (IsSpace(data_[name + 3]) || data_[name + 3] == '/');
  }

  // Rewrites the IMG tag that starts at `lessThan` when it closes before `limit` with every
  // quoted value closed before its '>'; a cut-off tag is left as it is. Gives where the tag
  // ended, or `limit` with the state it was left in.
  size_t ReadImgTag(size_t lessThan, size_t limit, TagState& state, bool inComment) {
    bool closeInQuotes = false;
    state = TagState::BeforeName;
    const size_t start = lessThan + 1;
    const size_t close = ScanTag(start + 3, limit, state, closeInQuotes);
    if (close == limit || closeInQuotes) return close;
    // The rewritten tag loses the blanks before its '>': in a comment, a last attribute ending
    // in "--" or "--!" would then close the comment early.
    if (inComment) {
      size_t end = close;
      while (end > start && IsSpace(data_[end - 1])) --end;
      const std::string_view text = line_.substr(start, end - start);
      if (text.ends_with("--") || text.ends_with("--!")) return close;
    }
    const std::string_view tagText = line_.substr(start, close - start);
    const std::string_view written = tags_.Rewrite(tagText);
    // The same in a comment when the attribute written last (the five come first now) ends in
    // "--" or "--!": the tag keeps its bytes.
    const bool keep = inComment && (written.ends_with("--") || written.ends_with("--!"));
    sink_.Edit(start, close - start, keep ? tagText : written);
    return close;
  }

  size_t ReadText(size_t position) {
    const size_t lessThan = Find('<', position, size_);
    if (lessThan + 1 >= size_) return size_;
    const char next = data_[lessThan + 1];
    if (IsLetter(next)) {
      if (IsImgStart(lessThan, size_)) {
        TagState state;
        const size_t close = ReadImgTag(lessThan, size_, state, false);
        if (close < size_) return close + 1;
        EnterTag(state, 0);
        return size_;
      }
      const size_t nameEnd = NameEnd(lessThan + 1, size_);
      const uint8_t raw = RawTextKind(line_.substr(lessThan + 1, nameEnd - lessThan - 1));
      return FinishTag(nameEnd, TagState::TagName, raw);
    }
    if (next == '/') {
      if (lessThan + 2 < size_ && IsLetter(data_[lessThan + 2])) {
        return FinishTag(lessThan + 2, TagState::TagName, 0);
      }
      if (lessThan + 2 < size_ && data_[lessThan + 2] == '>') return lessThan + 3;
      state_.mode = ScanState::Mode::BogusComment;
      return lessThan + 2;
    }
    if (next == '!') {
      if (line_.substr(lessThan + 2, 2) == "--") {
        state_.mode = ScanState::Mode::Comment;
        // "<!-->" and "<!--->" are whole comments: their closing dashes may be the opening ones.
        dashFloor_ = lessThan + 2;
        bangFloor_ = lessThan + 4;
        return lessThan + 4;
      }
      state_.mode = ScanState::Mode::BogusComment;
      return lessThan + 2;
    }
    if (next == '?') {
      state_.mode = ScanState::Mode::BogusComment;
      return lessThan + 1;
    }
    return lessThan + 1;
  }

  // Reads a tag from `from` on in `state`; what follows its end depends on `raw`.
  size_t FinishTag(size_t from, TagState state, uint8_t raw) {
    bool closeInQuotes = false;
    const size_t close = ScanTag(from, size_, state, closeInQuotes);
    if (close == size_) {
      EnterTag(state, raw);
      return size_;
    }
    EndTag(raw);
    return close + 1;
  }

  void EnterTag(TagState state, uint8_t raw) {
    state_.mode = ScanState::Mode::InTag;
    state_.tag = state;
    state_.raw = raw;
  }

  void EndTag(uint8_t raw) {
    state_.raw = raw;
    state_.mode = raw == 0            ? ScanState::Mode::Text
                  : raw == kPlaintext ? ScanState::Mode::Plaintext
                                      : ScanState::Mode::RawText;
  }

  size_t ReadTagRest(size_t position) {
    bool closeInQuotes = false;
    const size_t close = ScanTag(position, size_, state_.tag, closeInQuotes);
    if (close == size_) return size_;
    EndTag(state_.raw);
    return close + 1;
  }

  // Up to the comment's end ("-->" or "--!>"), or the line's. IMG tags that lie wholly inside
  // are rewritten (harmless there); nothing else inside counts, a <script> neither.
  size_t ReadComment(size_t position) {
    size_t closeStart = size_, closeEnd = size_;
    for (size_t gt = Find('>', position, size_); gt < size_; gt = Find('>', gt + 1, size_)) {
      if (gt >= dashFloor_ + 2 && data_[gt - 1] == '-' && data_[gt - 2] == '-') {
        closeStart = gt - 2;
      } else if (gt >= bangFloor_ + 3 && data_[gt - 1] == '!' && data_[gt - 2] == '-' &&
                 data_[gt - 3] == '-') {
        closeStart = gt - 3;
      } else {
        continue;
      }
      closeEnd = gt + 1;
      break;
    }
    while (position < closeStart) {
      const size_t lessThan = Find('<', position, closeStart);
      if (lessThan >= closeStart) break;
      if (IsImgStart(lessThan, closeStart)) {
        TagState state;
        position = ReadImgTag(lessThan, closeStart, state, true) + 1;
      } else {
        position = lessThan + 1;
      }
    }
    dashFloor_ = bangFloor_ = 0;
    if (closeEnd == size_ && closeStart == size_) return size_;
    state_.mode = ScanState::Mode::Text;
    return closeEnd;
  }

  // Up to the raw-text element's end tag: "</", its name in any case, then white space, a slash,
  // '>' or the line end.
  size_t ReadRawText(size_t position) {
    const std::string_view name = kRawTextNames[state_.raw];
    for (size_t lessThan = Find('<', position, size_); lessThan < size_;
         lessThan = Find('<', lessThan + 1, size_)) {
      const size_t after = lessThan + 2 + name.size();
      if (after > size_ || data_[lessThan + 1] != '/' ||
          !EqualsUpper(line_.substr(lessThan + 2, name.size()), name)) {
        continue;
      }
      if (after == size_ || IsSpace(data_[after]) || data_[after] == '/' || data_[after] == '>') {
        state_.mode = ScanState::Mode::Text;
        return lessThan;
      }
    }
    return size_;
  }

  const std::string_view line_;
  const char* const data_;
  const size_t size_;
  ScanState& state_;
  ImgTagHandler& tags_;
  EditSink& sink_;
  // Where a comment's closing dashes may begin: after the opening ones, on the opening line.
  size_t dashFloor_ = 0;
  size_t bangFloor_ = 0;
};

}  // namespace

void ScanLine(std::string_view line, ScanState& state, ImgTagHandler& tags, EditSink& sink) {
  LineScanner(line, state, tags, sink).Run();
}

}  // namespace ostrabel
