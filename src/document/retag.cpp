#include "document/retag.h"

#include <cstring>
#include <iterator>

#include "common/text.h"
#include "document/line_store.h"
#include "document/size_decision.h"

namespace ostrabel {

namespace {

// A spacer picture never gives its name as alt text.
constexpr std::string_view kSpacerName = "SPACE";

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// The white space that separates attributes in a browser: blank, tab, LF, FF and CR.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool IsLetter(char c) {
  const char lower = static_cast<char>(c | 0x20);
  return lower >= 'a' && lower <= 'z';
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

bool IsQuoted(TagState state) {
  return state == TagState::DoubleQuoted || state == TagState::SingleQuoted;
}

// The state after one more character of a tag; '>' outside quotes, which ends the tag, is the
// caller's to handle.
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

// A slash between attributes: no part of any attribute, at most the self-closing mark.
bool IsLooseSlash(TagState before, char c) {
  return c == '/' && (before == TagState::BeforeName || before == TagState::Name ||
                      before == TagState::AfterName || before == TagState::AfterQuoted);
}

// Whether `text`, upper-cased, equals `upper` (which is upper case already), without a copy.
bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperChar(text[i]) != upper[i]) return false;
  }
  return true;
}

// A double quote inside the value is written as &quot;, so the written value ends where it
// should.
void AppendQuoted(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out.append("=\"");
  for (size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
    out.append(value.substr(0, quote));
    out.append("&quot;");
    value.remove_prefix(quote + 1);
  }
  out.append(value);
  out.push_back('"');
}

// The alt text made from a picture's name: no extension, no folders, SPACE gives nothing. A view
// into `src`.
std::string_view AltFromPictureName(std::string_view src) {
  std::string_view alt = src;
  alt.remove_suffix(FileExtension(src).size());
  size_t slash = alt.rfind('/');
  if (slash != std::string_view::npos) alt.remove_prefix(slash + 1);
  if (EqualsUpper(alt, kSpacerName)) return {};
  return alt;
}

// Buffers one rewriting reuses from tag to tag, so a line of many tags costs no allocation per
// tag once they have grown.
struct Scratch {
  std::string tag;  // the new text of the tag in hand
  std::string rest;
  std::string src;
  std::string width;
  std::string height;
};

// Every field is a view into the tag text, except a measured width and height. The attributes
// are cut as a browser cuts them; of each of the five names the first one counts, as there.
void RewriteImgTagWith(std::string_view tagText, const RetagContext& context, std::string& out,
                       Scratch& scratch) {
  const std::string_view t = tagText.substr(tagText.size() < 3 ? tagText.size() : 3);
  std::string_view width, height, alt, src, border;
  bool haveWidth = false, haveHeight = false, haveAlt = false, haveSrc = false, haveBorder = false;
  std::string& rest = scratch.rest;
  rest.clear();
  bool restEndsBare = false;

  auto take = [&](std::string_view token) {
    const Attribute attribute = SplitAttribute(token);
    auto first = [&](std::string_view& field, bool& have) {
      if (!have) field = attribute.Value;
      have = true;
    };
    if (EqualsUpper(attribute.Name, "WIDTH")) {
      first(width, haveWidth);
    } else if (EqualsUpper(attribute.Name, "HEIGHT")) {
      first(height, haveHeight);
    } else if (EqualsUpper(attribute.Name, "ALT")) {
      first(alt, haveAlt);
    } else if (EqualsUpper(attribute.Name, "BORDER")) {
      first(border, haveBorder);
    } else if (EqualsUpper(attribute.Name, "SRC")) {
      first(src, haveSrc);
    } else {
      // A name that begins with '=' after a bare name would become that name's value once the
      // attribute between them is gone; a loose slash keeps them apart, as it means nothing.
      if (token.front() == '=' && restEndsBare) rest.append(" /");
      rest.push_back(' ');
      rest.append(token);
      restEndsBare = token.find('=', 1) == std::string_view::npos;
    }
  };

  // The last character that is not white space: a loose slash there closes the tag.
  size_t last = t.size();
  while (last > 0 && IsSpace(t[last - 1])) --last;
  bool selfClosing = false;
  constexpr size_t kNone = std::string_view::npos;
  size_t tokenStart = kNone, tokenEnd = 0;
  TagState state = TagState::BeforeName;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const TagState before = state;
    state = NextTagState(state, c);
    if (IsLooseSlash(before, c)) {
      if (tokenStart != kNone) take(t.substr(tokenStart, tokenEnd - tokenStart));
      tokenStart = kNone;
      if (i + 1 == last) {
        selfClosing = true;
      } else {
        rest.append(" /");
        restEndsBare = false;
      }
      continue;
    }
    if (state == TagState::Name && before != TagState::Name) {
      if (tokenStart != kNone) take(t.substr(tokenStart, tokenEnd - tokenStart));
      tokenStart = i;
    }
    if (!IsSpace(c) || IsQuoted(before)) tokenEnd = i + 1;
  }
  if (tokenStart != kNone) take(t.substr(tokenStart, tokenEnd - tokenStart));

  scratch.src.assign(src);
  if (context.AltFromName && alt.empty()) alt = AltFromPictureName(src);
  DecideSizes(width, height, context.RetagAll, scratch.src, context.Measure, scratch.width,
              scratch.height);
  width = scratch.width;
  height = scratch.height;
  if (border.empty()) border = "0";

  out.append("IMG ");
  AppendQuoted(out, "src", src);
  out.push_back(' ');
  AppendQuoted(out, "width", width);
  out.push_back(' ');
  AppendQuoted(out, "height", height);
  out.push_back(' ');
  AppendQuoted(out, "alt", alt);
  out.push_back(' ');
  AppendQuoted(out, "border", border);
  out.append(rest);
  if (selfClosing) out.append(" /");

  context.ImageBytes += context.Measure.PictureFileBytes(scratch.src);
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

// Where a scanner hands each rewritten tag, changed or not: the tag text's start in the line, its
// length there, and its new text (valid for the call only).
class EditSink {
 public:
  virtual void Edit(size_t start, size_t oldLength, std::string_view text) = 0;

 protected:
  ~EditSink() = default;
};

class LineScanner {
 public:
  LineScanner(std::string_view line, const RetagContext& context, EditSink& sink, Scratch& scratch,
              ScanState& state)
      : line_(line),
        data_(line.data()),
        size_(line.size()),
        context_(context),
        sink_(sink),
        scratch_(scratch),
        state_(state) {}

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
    std::string& written = scratch_.tag;
    written.clear();
    RewriteImgTagWith(tagText, context_, written, scratch_);
    // The same in a comment when the attribute written last (the five come first now) ends in
    // "--" or "--!": the tag keeps its bytes.
    const bool keep = inComment && (written.ends_with("--") || written.ends_with("--!"));
    sink_.Edit(start, close - start, keep ? tagText : std::string_view(written));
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
  const RetagContext& context_;
  EditSink& sink_;
  Scratch& scratch_;
  ScanState& state_;
  // Where a comment's closing dashes may begin: after the opening ones, on the opening line.
  size_t dashFloor_ = 0;
  size_t bangFloor_ = 0;
};

// Builds the rewritten line from the edits.
class LineBuilder final : public EditSink {
 public:
  LineBuilder(std::string_view line, std::string& rewritten) : line_(line), rewritten_(rewritten) {}
  void Edit(size_t start, size_t oldLength, std::string_view text) override {
    if (!changed_) {
      rewritten_.clear();
      changed_ = true;
    }
    rewritten_.append(line_.substr(copied_, start - copied_));
    rewritten_.append(text);
    copied_ = start + oldLength;
  }
  bool Finish() {
    if (changed_) rewritten_.append(line_.substr(copied_));
    return changed_;
  }

 private:
  std::string_view line_;
  std::string& rewritten_;
  bool changed_ = false;
  size_t copied_ = 0;
};

// Adds the edits of one line to the document.
class DocumentEdits final : public EditSink {
 public:
  explicit DocumentEdits(Document& document) : document_(document) {}
  void Edit(size_t start, size_t oldLength, std::string_view text) override {
    // A tag that is already as the rewrite writes it is no edit: a finished page is not written.
    if (text == std::string_view(document_.Bytes).substr(lineStart + start, oldLength)) return;
    AddEdit(document_, lineStart + start, oldLength, text);
  }
  size_t lineStart = 0;

 private:
  Document& document_;
};

}  // namespace

// The token is one attribute as a browser cuts it: a name, maybe white space, an equals sign,
// maybe white space and the value. A leading equals sign belongs to the name.
Attribute SplitAttribute(std::string_view token) {
  Attribute attribute{token, {}};
  const size_t equals = token.find('=', 1);
  if (equals != std::string_view::npos) {
    std::string_view name = token.substr(0, equals);
    while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
    std::string_view value = token.substr(equals + 1);
    while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    attribute.Name = name;
    attribute.Value = value;
  }
  return attribute;
}

void RewriteImgTag(std::string_view tagText, const RetagContext& context, std::string& out) {
  Scratch scratch;
  RewriteImgTagWith(tagText, context, out, scratch);
}

bool RetagLine(std::string_view line, const RetagContext& context, std::string& rewritten) {
  Scratch scratch;
  ScanState state;
  LineBuilder builder(line, rewritten);
  LineScanner(line, context, builder, scratch, state).Run();
  return builder.Finish();
}

void RetagDocument(Document& document, const Options& options, PictureMeasure& measure) {
  const RetagContext context{options.RetagAll, options.AltFromName, measure, document.ImageBytes};
  Scratch scratch;
  ScanState state;
  DocumentEdits edits(document);
  LineWalk walk(TextOf(document));
  std::string_view line;
  while (walk.Next(edits.lineStart, line)) {
    LineScanner(line, context, edits, scratch, state).Run();
    state.EndLine();
  }
}

void ForEachChange(const Document& document,
                   const std::function<void(std::string_view, std::string_view)>& visit) {
  EditLog::Reader reader(document.Edits);
  for (Edit edit; reader.Next(edit);) {
    visit(std::string_view(document.Bytes).substr(edit.Start, edit.OldLength), edit.Text);
  }
}

}  // namespace ostrabel
