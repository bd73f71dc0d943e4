/*
 * Reads a page's text the way an HTML tokenizer does, only far enough to tell tags, comments, raw
 * text and foreign content apart, so IMG and base tags are found where a browser finds them. Run
 * hands control to one reader per mode; each reader returns the position to go on from and may
 * switch the mode. Start and end tags update the counts of open templates and pictures and the
 * foreign-content stack, which decide how later tags are read. ScanPage passes each IMG tag to a
 * handler and its rewrite to an edit sink. FirstBaseHref runs the same scanner with neither and
 * stops at the first base href.
 */
#include "document/tokenizer.h"

#include <cstring>

#include "common/text.h"
#include "document/page_scanner.h"

namespace ostrabel {

namespace {

bool IsLetter(char c) {
  const char lower = static_cast<char>(c | 0x20);
  return lower >= 'a' && lower <= 'z';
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
    // A name is compared once, when it ends, and the result decides whether its value is returned.
    if (before == TagState::Name && state != TagState::Name) {
      wanted = EqualsLower(afterName.substr(nameStart, i - nameStart), lowerName);
    }
    // A name without a value ends where anything but white space or '=' follows it.
    const bool bare = (before == TagState::Name || before == TagState::AfterName) &&
                      (state == TagState::BeforeName ||
                       (state == TagState::Name && before == TagState::AfterName));
    // A wanted attribute with no value gives an empty view rather than nothing, so its presence
    // still shows.
    if (bare && wanted) return std::string_view();
    if (state == TagState::Name && before != TagState::Name) {
      nameStart = i;
      wanted = false;
    }
    if (before == TagState::BeforeValue && state != TagState::BeforeValue) {
      valueStart = IsQuoted(state) ? i + 1 : i;
    }
    if ((IsQuoted(before) || before == TagState::Unquoted) && state != before) {
      // The first attribute with the name wins and a later repeat is never reached, as HTML
      // ignores duplicates.
      if (wanted) return afterName.substr(valueStart, i - valueStart);
      wanted = false;
    }
  }
  if (!wanted) return std::nullopt;
  // A quote left open makes the value run to the end of the text.
  if (IsQuoted(state)) return afterName.substr(valueStart);
  return std::string_view();  // a name, maybe '=', at the very end
}

namespace {}  // namespace

void PageScanner::Run() {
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
        // With no '>' the bogus comment runs to the end, and the loop stops.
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
        // Only ReadData enters this mode, and only inside a foreign element. The text is skipped
        // up to "]]>", or to the end.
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

size_t PageScanner::ReadData(size_t position) {
  const size_t lessThan = Find('<', position);
  // A '<' that is absent or last can open nothing, so the rest is plain text.
  if (lessThan + 1 >= size_) return size_;
  const char next = data_[lessThan + 1];
  if (IsLetter(next)) return ReadStartTag(lessThan);
  if (next == '/') {
    if (lessThan + 2 >= size_) return size_;
    if (IsLetter(data_[lessThan + 2])) return ReadEndTag(lessThan);
    // "</>" is dropped whole, and "</" before anything but a letter starts a bogus comment up to
    // '>'.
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
    // Outside a foreign element "<![CDATA[" is read as a bogus comment, like any other "<!".
    if (text_.substr(lessThan + 2, 7) == "[CDATA[" && foreign_.InForeignElement()) {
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

size_t PageScanner::ReadStartTag(size_t lessThan) {
  const size_t nameStart = lessThan + 1;
  const size_t nameEnd = NameEnd(nameStart);
  bool selfClosing = false;
  const size_t close = ScanTag(nameEnd, size_, selfClosing);
  // ScanTag gives size_ when no '>' closes the tag.
  if (close == size_) {
    mode_ = Mode::Done;  // a tag the text cuts off is dropped, and the page ends there
    return size_;
  }
  const std::string_view nameText = text_.substr(nameStart, nameEnd - nameStart);
  const std::string_view tagText = text_.substr(nameStart, close - nameStart);
  const NameEntry* entry = Lookup(nameText);
  const Name name = entry ? entry->name : Name::Other;
  if (!foreign_.StartTagIsHtml(name)) {
    // Foreign content: a tag of HTML's own leaves it, any other is a foreign element.
    const bool breakout =
        name == Name::Breakout || name == Name::BreakoutVoid || name == Name::Paragraph ||
        name == Name::Break || name == Name::Img ||
        (name == Name::Font && (FindAttribute(tagText.substr(nameText.size()), "color") ||
                                FindAttribute(tagText.substr(nameText.size()), "face") ||
                                FindAttribute(tagText.substr(nameText.size()), "size")));
    // A font tag leaves foreign content only with a color, face or size attribute. An IMG always
    // leaves it, so an IMG inside svg still reaches the handler.
    if (!breakout) {
      // A self-closing foreign tag opens nothing, so it is not pushed.
      if (!selfClosing) foreign_.PushForeign(name, nameText, tagText.substr(nameText.size()));
      return close + 1;
    }
    foreign_.Leave();
  }
  StartTag(entry, nameStart, close, nameText.size(), selfClosing);
  return close + 1;
}

// What a start tag read by HTML's rules changes: the tag text runs from `nameStart` to `close`.
void PageScanner::StartTag(const NameEntry* entry, size_t nameStart, size_t close,
                           size_t nameLength, bool selfClosing) {
  const std::string_view tagText = text_.substr(nameStart, close - nameStart);
  const std::string_view nameText = tagText.substr(0, nameLength);
  switch (entry ? entry->name : Name::Other) {
    case Name::Img:
    case Name::Image:
      // An "<img>" with nothing after its name has no attributes to rewrite, so the handler is not
      // called.
      if (tagText.size() > nameLength) ImgTag(nameStart, close, false);
      break;
    case Name::Base:
      NoteBase(tagText.substr(nameLength));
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
      // A source counts only inside an open picture, and the flag stays set until the outermost
      // picture closes.
      if (pictures_ > 0) sourceInPicture_ = true;
      break;
    case Name::Svg:
      if (!selfClosing) foreign_.Push(nameText, ForeignContent::Kind::Svg);
      break;
    case Name::Math:
      if (!selfClosing) foreign_.Push(nameText, ForeignContent::Kind::Math);
      break;
    case Name::Void:
    case Name::BreakoutVoid:
    case Name::Break:
      break;
    default:
      // Other HTML elements are pushed only while foreign content is open, so their end tags can
      // be matched against that stack.
      if (!foreign_.Empty()) foreign_.Push(nameText, ForeignContent::Kind::Html);
      break;
  }
}

size_t PageScanner::ReadEndTag(size_t lessThan) {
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
  if (foreign_.Empty() && templates_ == 0 && pictures_ == 0) return close + 1;
  const std::string_view nameText = text_.substr(nameStart, nameEnd - nameStart);
  const Name name = Classify(nameText);
  // The counts go down only outside a foreign element, and never below zero.
  if (name == Name::Template && templates_ > 0 && !foreign_.InForeignElement()) --templates_;
  if (name == Name::Picture && pictures_ > 0 && !foreign_.InForeignElement()) {
    if (--pictures_ == 0) sourceInPicture_ = false;
  }
  foreign_.EndTag(name, nameText);
  return close + 1;
}

void PageScanner::NoteBase(std::string_view afterName) {
  // Only the first base with an href outside every template counts. A base without href is passed
  // over, so a later one may still count.
  if (baseSeen_ || templates_ > 0) return;
  const std::optional<std::string_view> href = FindAttribute(afterName, "href");
  if (!href) return;
  baseSeen_ = true;
  baseHref_ = href;
  // FirstBaseHref needs only the href, so its scan stops here; a full scan tells the handler
  // instead.
  if (stopAtBase_) {
    mode_ = Mode::Done;
  } else if (tags_ != nullptr) {
    tags_->BaseHref(*href);
  }
}

// The IMG tag whose text runs from `start` to `close`.
void PageScanner::ImgTag(size_t start, size_t close, bool inComment) {
  if (tags_ == nullptr) return;
  ImgTagPlace place;
  place.InComment = inComment;
  place.InPictureWithSource = pictures_ > 0 && sourceInPicture_;
  place.LineFeedAfter = close + 1 < size_ && data_[close + 1] == '\n';
  const std::string_view tagText = text_.substr(start, close - start);
  // The handler returns `tagText` itself to keep the tag. Any other view is the new text for the
  // bytes between '<' and '>'.
  const std::string_view written = tags_->ImgTag(tagText, place);
  // A tag kept as it is is no edit.
  if (written.data() != tagText.data()) sink_->Edit(start, close - start, written);
}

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
    // This needs "<base" plus at least one more byte. A page with no such '<' in any letter case
    // is never scanned.
    if (end - lessThan > 5 && EqualsLower(std::string_view(lessThan + 1, 4), "base")) {
      candidate = true;
      break;
    }
    at = lessThan + 1;
  }
  if (!candidate) return std::nullopt;
  // With no handler and no sink the scanner only reads, and StopAtBase ends it at the first base
  // href.
  PageScanner scanner(text, nullptr, nullptr);
  scanner.StopAtBase();
  scanner.Run();
  return scanner.BaseHref();
}

}  // namespace ostrabel
