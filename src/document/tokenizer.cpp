#include "document/tokenizer.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace ostrabel {

namespace {

bool IsLetter(char c) {
  const char lower = static_cast<char>(c | 0x20);
  return lower >= 'a' && lower <= 'z';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

// Whether `text` equals `lower` (lower case) but for the case of ASCII letters.
bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> FindAttribute(std::string_view afterName,
                                              std::string_view lowerName) {
  TagState state = TagState::BeforeName;
  size_t nameStart = 0, valueStart = 0;
  bool wanted = false;  // the attribute being read has the name looked for
  for (size_t i = 0; i <= afterName.size(); ++i) {
    // A blank after the text ends whatever it ends with.
    const char c = i == afterName.size() ? ' ' : afterName[i];
    const TagState before = state;
    state = NextTagState(state, c);
    if (before == TagState::Name && state != TagState::Name) {
      wanted = EqualsLower(afterName.substr(nameStart, i - nameStart), lowerName);
    }
    // A name without a value ends where anything but white space or '=' follows it.
    const bool bare = (before == TagState::Name || before == TagState::AfterName) &&
                      (state == TagState::BeforeName ||
                       (state == TagState::Name && before == TagState::AfterName));
    if (bare && wanted) return std::string_view();
    if (state == TagState::Name && before != TagState::Name) {
      nameStart = i;
      wanted = false;
    }
    if (before == TagState::BeforeValue && state != TagState::BeforeValue) {
      valueStart = IsQuoted(state) ? i + 1 : i;
    }
    if ((IsQuoted(before) || before == TagState::Unquoted) && state != before) {
      if (wanted) return afterName.substr(valueStart, i - valueStart);
      wanted = false;
    }
  }
  if (!wanted) return std::nullopt;
  if (IsQuoted(state)) return afterName.substr(valueStart);
  return std::string_view();  // a name, maybe '=', at the very end
}

namespace {

// The names whose tags change how the rest of the page is read.
enum class Name : uint8_t {
  Other,
  Img,
  Image,
  Base,
  Script,
  RawText,  // style, xmp, iframe, noembed, noframes, textarea, title
  Plaintext,
  Template,
  Picture,
  Source,
  Svg,
  Math,
  HtmlIntegration,  // foreignobject, desc, title (in svg)
  TextIntegration,  // mi, mo, mn, ms, mtext (in math)
  MathGlyph,        // mglyph, malignmark
  AnnotationXml,
  Font,
  Paragraph,     // p: leaves foreign content, and so does its end tag
  Break,         // br: the same, and holds nothing
  Breakout,      // a start tag that leaves foreign content
  BreakoutVoid,  // the same, and holds nothing
  Void,          // an HTML element that holds nothing
};

struct NameEntry {
  std::string_view lower;
  Name name;
};

// By length, so a tag's name is compared with few others.
constexpr NameEntry kNames[] = {
    {"b", Name::Breakout},
    {"i", Name::Breakout},
    {"p", Name::Paragraph},
    {"s", Name::Breakout},
    {"u", Name::Breakout},
    {"br", Name::Break},
    {"dd", Name::Breakout},
    {"dl", Name::Breakout},
    {"dt", Name::Breakout},
    {"em", Name::Breakout},
    {"h1", Name::Breakout},
    {"h2", Name::Breakout},
    {"h3", Name::Breakout},
    {"h4", Name::Breakout},
    {"h5", Name::Breakout},
    {"h6", Name::Breakout},
    {"hr", Name::BreakoutVoid},
    {"li", Name::Breakout},
    {"mi", Name::TextIntegration},
    {"mn", Name::TextIntegration},
    {"mo", Name::TextIntegration},
    {"ms", Name::TextIntegration},
    {"ol", Name::Breakout},
    {"tt", Name::Breakout},
    {"ul", Name::Breakout},
    {"big", Name::Breakout},
    {"col", Name::Void},
    {"div", Name::Breakout},
    {"img", Name::Img},
    {"pre", Name::Breakout},
    {"sub", Name::Breakout},
    {"sup", Name::Breakout},
    {"svg", Name::Svg},
    {"var", Name::Breakout},
    {"wbr", Name::Void},
    {"xmp", Name::RawText},
    {"area", Name::Void},
    {"base", Name::Base},
    {"body", Name::Breakout},
    {"code", Name::Breakout},
    {"desc", Name::HtmlIntegration},
    {"font", Name::Font},
    {"head", Name::Breakout},
    {"link", Name::Void},
    {"math", Name::Math},
    {"menu", Name::Breakout},
    {"meta", Name::BreakoutVoid},
    {"nobr", Name::Breakout},
    {"ruby", Name::Breakout},
    {"span", Name::Breakout},
    {"embed", Name::BreakoutVoid},
    {"frame", Name::Void},
    {"image", Name::Image},
    {"input", Name::Void},
    {"mtext", Name::TextIntegration},
    {"param", Name::Void},
    {"small", Name::Breakout},
    {"style", Name::RawText},
    {"table", Name::Breakout},
    {"title", Name::RawText},
    {"track", Name::Void},
    {"iframe", Name::RawText},
    {"center", Name::Breakout},
    {"keygen", Name::Void},
    {"mglyph", Name::MathGlyph},
    {"script", Name::Script},
    {"source", Name::Source},
    {"strike", Name::Breakout},
    {"strong", Name::Breakout},
    {"bgsound", Name::Void},
    {"listing", Name::Breakout},
    {"noembed", Name::RawText},
    {"picture", Name::Picture},
    {"basefont", Name::Void},
    {"noframes", Name::RawText},
    {"template", Name::Template},
    {"textarea", Name::RawText},
    {"plaintext", Name::Plaintext},
    {"blockquote", Name::Breakout},
    {"malignmark", Name::MathGlyph},
    {"foreignobject", Name::HtmlIntegration},
    {"annotation-xml", Name::AnnotationXml},
};

constexpr bool SortedByLength() {
  for (size_t i = 1; i < std::size(kNames); ++i) {
    if (kNames[i - 1].lower.size() > kNames[i].lower.size()) return false;
  }
  return true;
}
static_assert(SortedByLength(), "Classify looks names up by their length");

constexpr size_t kLongestName = 14;

// Where the names of each length begin in kNames (which is sorted by length).
struct NameIndex {
  uint8_t begin[kLongestName + 2] = {};
  constexpr NameIndex() {
    size_t entry = 0;
    for (size_t length = 0; length <= kLongestName + 1; ++length) {
      while (entry < std::size(kNames) && kNames[entry].lower.size() < length) ++entry;
      begin[length] = static_cast<uint8_t>(entry);
    }
  }
};
constexpr NameIndex kNameIndex;

// The entry of a tag's name; nothing for a name that does not change the reading.
const NameEntry* Lookup(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return nullptr;
  const char first = Lower(name[0]);
  for (size_t i = kNameIndex.begin[name.size()]; i < kNameIndex.begin[name.size() + 1]; ++i) {
    if (kNames[i].lower[0] == first && EqualsLower(name, kNames[i].lower)) return &kNames[i];
  }
  return nullptr;
}

Name Classify(std::string_view name) {
  const NameEntry* entry = Lookup(name);
  return entry ? entry->name : Name::Other;
}

// A name as the stack of open elements keeps it: lower case, hashed.
uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 16777619u;
  return hash;
}

// An element open in foreign content, or inside one of its HTML integration points.
struct OpenElement {
  enum class Kind : uint8_t {
    Svg,              // an svg element that is no integration point
    Math,             // likewise for math
    HtmlIntegration,  // foreignObject, desc, title; annotation-xml holding HTML
    TextIntegration,  // mi, mo, mn, ms, mtext
    AnnotationXml,    // annotation-xml holding anything else
    Html,             // an HTML element inside an integration point
  };
  uint32_t name;
  Kind kind;
};

// More open elements than any page nests are not kept: the reading stays bounded.
constexpr size_t kMaxOpenElements = 1 << 16;

class PageScanner {
 public:
  PageScanner(std::string_view text, TagHandler* tags, EditSink* sink)
      : text_(text), data_(text.data()), size_(text.size()), tags_(tags), sink_(sink) {}

  // Stop at the first counting <base> with an href, and only note its value.
  void StopAtBase() { stopAtBase_ = true; }
  std::optional<std::string_view> BaseHref() const { return baseHref_; }

  void Run() {
    size_t position = 0;
    while (position < size_ && mode_ != Mode::Done) {
      switch (mode_) {
        case Mode::Data:
          position = ReadData(position);
          break;
        case Mode::Comment:
          position = ReadComment(position);
          break;
        case Mode::BogusComment:
          position = Find('>', position);
          if (position < size_) {
            ++position;
            mode_ = Mode::Data;
          }
          break;
        case Mode::RawText:
          position = ReadRawText(position);
          break;
        case Mode::Script:
          position = ReadScript(position);
          break;
        case Mode::CData: {
          const size_t end = text_.find("]]>", position);
          position = end == std::string_view::npos ? size_ : end + 3;
          mode_ = Mode::Data;
          break;
        }
        case Mode::Plaintext:
        case Mode::Done:
          position = size_;
          break;
      }
    }
  }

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

  // Whether the element the next tag meets is foreign (svg, math), integration points included:
  // there <![CDATA[ opens a CDATA section.
  bool InForeignElement() const {
    return !open_.empty() && open_.back().kind != OpenElement::Kind::Html;
  }

  // Whether a start tag of this name is read by HTML's rules where the page now stands.
  bool StartTagIsHtml(Name name) const {
    if (open_.empty()) return true;
    switch (open_.back().kind) {
      case OpenElement::Kind::Html:
      case OpenElement::Kind::HtmlIntegration:
        return true;
      case OpenElement::Kind::TextIntegration:
        return name != Name::MathGlyph;
      case OpenElement::Kind::AnnotationXml:
        return name == Name::Svg;
      case OpenElement::Kind::Svg:
      case OpenElement::Kind::Math:
        return false;
    }
    return true;
  }

  void Push(uint32_t name, OpenElement::Kind kind) {
    if (open_.size() < kMaxOpenElements) open_.push_back({name, kind});
  }

  // A start tag that leaves foreign content closes every foreign element up to an integration
  // point or an HTML element.
  void LeaveForeign() {
    while (!open_.empty() && (open_.back().kind == OpenElement::Kind::Svg ||
                              open_.back().kind == OpenElement::Kind::Math ||
                              open_.back().kind == OpenElement::Kind::AnnotationXml)) {
      open_.pop_back();
    }
  }

  size_t ReadData(size_t position) {
    const size_t lessThan = Find('<', position);
    if (lessThan + 1 >= size_) return size_;
    const char next = data_[lessThan + 1];
    if (IsLetter(next)) return ReadStartTag(lessThan);
    if (next == '/') {
      if (lessThan + 2 >= size_) return size_;
      if (IsLetter(data_[lessThan + 2])) return ReadEndTag(lessThan);
      if (data_[lessThan + 2] == '>') return lessThan + 3;
      mode_ = Mode::BogusComment;
      return lessThan + 2;
    }
    if (next == '!') {
      if (text_.substr(lessThan + 2, 2) == "--") {
        mode_ = Mode::Comment;
        // "<!-->" and "<!--->" are whole comments: their closing dashes may be the opening ones.
        dashFloor_ = lessThan + 2;
        bangFloor_ = lessThan + 4;
        return lessThan + 4;
      }
      if (text_.substr(lessThan + 2, 7) == "[CDATA[" && InForeignElement()) {
        mode_ = Mode::CData;
        return lessThan + 9;
      }
      mode_ = Mode::BogusComment;
      return lessThan + 2;
    }
    if (next == '?') {
      mode_ = Mode::BogusComment;
      return lessThan + 1;
    }
    return lessThan + 1;
  }

  size_t ReadStartTag(size_t lessThan) {
    const size_t nameStart = lessThan + 1;
    const size_t nameEnd = NameEnd(nameStart);
    bool selfClosing = false;
    const size_t close = ScanTag(nameEnd, size_, selfClosing);
    if (close == size_) {
      mode_ = Mode::Done;  // a tag the text cuts off is dropped, and the page ends there
      return size_;
    }
    const std::string_view nameText = text_.substr(nameStart, nameEnd - nameStart);
    const std::string_view tagText = text_.substr(nameStart, close - nameStart);
    const NameEntry* entry = Lookup(nameText);
    const Name name = entry ? entry->name : Name::Other;
    if (!StartTagIsHtml(name)) {
      // Foreign content: a tag of HTML's own leaves it, any other is a foreign element.
      const bool breakout =
          name == Name::Breakout || name == Name::BreakoutVoid || name == Name::Paragraph ||
          name == Name::Break || name == Name::Img ||
          (name == Name::Font && (FindAttribute(tagText.substr(nameText.size()), "color") ||
                                  FindAttribute(tagText.substr(nameText.size()), "face") ||
                                  FindAttribute(tagText.substr(nameText.size()), "size")));
      if (!breakout) {
        if (!selfClosing) PushForeign(name, nameText, tagText);
        return close + 1;
      }
      LeaveForeign();
    }
    switch (name) {
      case Name::Img:
      case Name::Image:
        if (tagText.size() > nameText.size()) ImgTag(nameStart, close, false);
        break;
      case Name::Base:
        NoteBase(tagText.substr(nameText.size()));
        break;
      case Name::Script:
        mode_ = Mode::Script;
        script_ = ScriptState::Plain;
        break;
      case Name::RawText:
        mode_ = Mode::RawText;
        rawName_ = entry->lower;
        break;
      case Name::Plaintext:
        mode_ = Mode::Plaintext;
        break;
      case Name::Template:
        ++templates_;
        break;
      case Name::Picture:
        ++pictures_;
        break;
      case Name::Source:
        if (pictures_ > 0) sourceInPicture_ = true;
        break;
      case Name::Svg:
        if (!selfClosing) Push(NameHash(nameText), OpenElement::Kind::Svg);
        break;
      case Name::Math:
        if (!selfClosing) Push(NameHash(nameText), OpenElement::Kind::Math);
        break;
      case Name::Void:
      case Name::BreakoutVoid:
      case Name::Break:
        break;
      default:
        if (!open_.empty()) Push(NameHash(nameText), OpenElement::Kind::Html);
        break;
    }
    return close + 1;
  }

  // A start tag read by foreign content's rules: an element of the namespace it stands in.
  void PushForeign(Name name, std::string_view nameText, std::string_view tagText) {
    const bool svg = open_.back().kind == OpenElement::Kind::Svg;
    OpenElement::Kind kind = svg ? OpenElement::Kind::Svg : OpenElement::Kind::Math;
    if (svg && (name == Name::HtmlIntegration || EqualsLower(nameText, "title"))) {
      kind = OpenElement::Kind::HtmlIntegration;
    } else if (!svg && name == Name::TextIntegration) {
      kind = OpenElement::Kind::TextIntegration;
    } else if (!svg && name == Name::AnnotationXml) {
      const std::optional<std::string_view> encoding =
          FindAttribute(tagText.substr(nameText.size()), "encoding");
      const bool html = encoding && (EqualsLower(*encoding, "text/html") ||
                                     EqualsLower(*encoding, "application/xhtml+xml"));
      kind = html ? OpenElement::Kind::HtmlIntegration : OpenElement::Kind::AnnotationXml;
    }
    Push(NameHash(nameText), kind);
  }

  size_t ReadEndTag(size_t lessThan) {
    const size_t nameStart = lessThan + 2;
    const size_t nameEnd = NameEnd(nameStart);
    bool selfClosing = false;
    const size_t close = ScanTag(nameEnd, size_, selfClosing);
    if (close == size_) {
      mode_ = Mode::Done;
      return size_;
    }
    if (rawEnd_) {  // the end tag of the raw-text element just read, never pushed
      rawEnd_ = false;
      return close + 1;
    }
    // Outside foreign content only a template's or a picture's end tag counts.
    if (open_.empty() && templates_ == 0 && pictures_ == 0) return close + 1;
    const std::string_view nameText = text_.substr(nameStart, nameEnd - nameStart);
    const Name name = Classify(nameText);
    if (name == Name::Template && templates_ > 0 && !InForeignElement()) --templates_;
    if (name == Name::Picture && pictures_ > 0 && !InForeignElement()) {
      if (--pictures_ == 0) sourceInPicture_ = false;
    }
    if (open_.empty()) return close + 1;
    const uint32_t hash = NameHash(nameText);
    if (open_.back().kind == OpenElement::Kind::Html) {
      // HTML's rules inside an integration point: the element of that name, if it is open there.
      for (size_t i = open_.size(); i > 0 && open_[i - 1].kind == OpenElement::Kind::Html; --i) {
        if (open_[i - 1].name == hash) {
          open_.resize(i - 1);
          break;
        }
      }
      return close + 1;
    }
    if (name == Name::Paragraph || name == Name::Break) {
      LeaveForeign();
      return close + 1;
    }
    bool special = false;  // an integration point below stops HTML's rules for this end tag
    for (size_t i = open_.size(); i > 0; --i) {
      const OpenElement& element = open_[i - 1];
      if (element.name == hash) {
        open_.resize(i - 1);
        return close + 1;
      }
      if (element.kind == OpenElement::Kind::Html) return close + 1;
      special = special || element.kind == OpenElement::Kind::HtmlIntegration ||
                element.kind == OpenElement::Kind::TextIntegration ||
                element.kind == OpenElement::Kind::AnnotationXml;
    }
    // No foreign element of that name: HTML's rules may close an element the foreign content
    // stands in, and it with it.
    if (!special) open_.clear();
    return close + 1;
  }

  void NoteBase(std::string_view afterName) {
    if (baseSeen_ || templates_ > 0) return;
    const std::optional<std::string_view> href = FindAttribute(afterName, "href");
    if (!href) return;
    baseSeen_ = true;
    baseHref_ = href;
    if (stopAtBase_) {
      mode_ = Mode::Done;
    } else if (tags_ != nullptr) {
      tags_->BaseHref(*href);
    }
  }

  // The IMG tag whose text runs from `start` to `close`.
  void ImgTag(size_t start, size_t close, bool inComment) {
    if (tags_ == nullptr) return;
    ImgTagPlace place;
    place.InComment = inComment;
    place.InPictureWithSource = pictures_ > 0 && sourceInPicture_;
    place.LineFeedAfter = close + 1 < size_ && data_[close + 1] == '\n';
    const std::string_view tagText = text_.substr(start, close - start);
    const std::string_view written = tags_->ImgTag(tagText, place);
    // A tag kept as it is is no edit.
    if (written.data() != tagText.data()) sink_->Edit(start, close - start, written);
  }

  // Up to the comment's end ("-->" or "--!>"), or the text's. IMG tags that lie wholly inside
  // are rewritten (harmless there); nothing else inside counts, a <script> neither.
  size_t ReadComment(size_t position) {
    size_t closeStart = size_, closeEnd = size_;
    for (size_t gt = Find('>', position); gt < size_; gt = Find('>', gt + 1)) {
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
      const size_t name = lessThan + 1;
      if (name + 3 < closeStart && EqualsLower(text_.substr(name, 3), "img") &&
          (IsSpace(data_[name + 3]) || data_[name + 3] == '/')) {
        bool selfClosing = false;
        const size_t close = ScanTag(name + 3, closeStart, selfClosing);
        if (close < closeStart) ImgTag(name, close, true);
        position = close + 1;
      } else {
        position = lessThan + 1;
      }
    }
    mode_ = closeEnd == size_ ? Mode::Done : Mode::Data;
    return closeEnd;
  }

  // Up to the raw-text element's end tag, which the data then reads.
  size_t ReadRawText(size_t position) {
    for (size_t lessThan = Find('<', position); lessThan < size_;
         lessThan = Find('<', lessThan + 1)) {
      if (IsEndTagOf(lessThan, rawName_)) {
        mode_ = Mode::Data;
        rawEnd_ = true;
        return lessThan;
      }
    }
    return size_;
  }

  // A script's text as the tokenizer's script states read it: "<!--" escapes it, within that
  // "<script" escapes it twice (its "</script" then ends only that), and "-->" ends either.
  size_t ReadScript(size_t position) {
    for (;;) {
      if (script_ == ScriptState::Plain) {
        const size_t lessThan = Find('<', position);
        if (lessThan >= size_) return size_;
        if (IsEndTagOf(lessThan, "script")) return EndScript(lessThan);
        if (text_.substr(lessThan + 1, 3) == "!--") {
          script_ = ScriptState::Escaped;
          position = lessThan + 4;
          // "<!-->" and "<!--->": the dashes of the opening end the escape at once.
          if (position < size_ && data_[position] == '>') {
            script_ = ScriptState::Plain;
            ++position;
          } else if (position + 1 < size_ && data_[position] == '-' && data_[position + 1] == '>') {
            script_ = ScriptState::Plain;
            position += 2;
          }
        } else {
          position = lessThan + 1;
        }
        continue;
      }
      // Escaped: the next '<' or "-->".
      const size_t lessThan = Find('<', position);
      const size_t greaterThan = Find('>', position, lessThan);
      for (size_t gt = greaterThan; gt < lessThan; gt = Find('>', gt + 1, lessThan)) {
        if (gt >= position + 2 && data_[gt - 1] == '-' && data_[gt - 2] == '-') {
          script_ = ScriptState::Plain;
          position = gt + 1;
          break;
        }
      }
      if (script_ == ScriptState::Plain) continue;
      if (lessThan >= size_) return size_;
      if (script_ == ScriptState::Escaped) {
        if (IsEndTagOf(lessThan, "script")) return EndScript(lessThan);
        if (IsScriptNameAt(lessThan + 1)) {
          script_ = ScriptState::DoubleEscaped;
          position = lessThan + 7;
          continue;
        }
      } else if (lessThan + 1 < size_ && data_[lessThan + 1] == '/' &&
                 IsScriptNameAt(lessThan + 2)) {
        script_ = ScriptState::Escaped;
        position = lessThan + 8;
        continue;
      }
      position = lessThan + 1;
    }
  }

  // "script" in any case at `at`, followed by white space, '/' or '>'.
  bool IsScriptNameAt(size_t at) const {
    return at + 6 < size_ && EqualsLower(text_.substr(at, 6), "script") &&
           (IsSpace(data_[at + 6]) || data_[at + 6] == '/' || data_[at + 6] == '>');
  }

  size_t EndScript(size_t lessThan) {
    mode_ = Mode::Data;
    rawEnd_ = true;
    return lessThan;
  }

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
  std::vector<OpenElement> open_;  // empty outside foreign content
  uint64_t templates_ = 0;
  uint64_t pictures_ = 0;
  bool sourceInPicture_ = false;
  bool baseSeen_ = false;
  bool stopAtBase_ = false;
  std::optional<std::string_view> baseHref_;
};

}  // namespace

void ScanPage(std::string_view text, TagHandler& tags, EditSink& sink) {
  PageScanner scanner(text, &tags, &sink);
  scanner.Run();
}

std::optional<std::string_view> FirstBaseHref(std::string_view text) {
  // Most pages hold no "<base" at all: one look for it spares them the reading.
  if (text.empty()) return std::nullopt;
  bool candidate = false;
  for (const char *at = text.data(), *end = text.data() + text.size();;) {
    const void* hit = std::memchr(at, '<', static_cast<size_t>(end - at));
    if (hit == nullptr) break;
    const char* lessThan = static_cast<const char*>(hit);
    if (end - lessThan > 5 && EqualsLower(std::string_view(lessThan + 1, 4), "base")) {
      candidate = true;
      break;
    }
    at = lessThan + 1;
  }
  if (!candidate) return std::nullopt;
  PageScanner scanner(text, nullptr, nullptr);
  scanner.StopAtBase();
  scanner.Run();
  return scanner.BaseHref();
}

}  // namespace ostrabel
