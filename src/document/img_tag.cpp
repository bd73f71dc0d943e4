#include "document/img_tag.h"

#include <optional>

#include "common/text.h"
#include "document/character_references.h"
#include "document/size_decision.h"

namespace ostrabel {

namespace {

// A spacer picture never gives its name as alt text.
constexpr std::string_view kSpacerName = "SPACE";

bool IsQuote(char c) {
  return c == '"' || c == '\'';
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

// The attributes of one IMG tag as a rewrite sorts them: the five it writes first, each the
// first of its name in the tag (as in a browser), and all others in their order, each after a
// blank. Views into the tag text.
struct SortedAttributes {
  std::optional<std::string_view> Src, Width, Height, Alt, Border;
  std::optional<std::string_view> Srcset;  // the first srcset, one of the others
  std::string Rest;
  bool RestEndsBare = false;  // the last of the others is a name without a value
  bool SelfClosing = false;   // a loose slash stood last
};

// The field of one of the five names; nothing for any other name.
std::optional<std::string_view>* FieldNamed(SortedAttributes& tag, std::string_view name) {
  struct Entry {
    std::string_view upper;
    std::optional<std::string_view> SortedAttributes::*field;
  };
  static constexpr Entry kFields[] = {{"WIDTH", &SortedAttributes::Width},
                                      {"HEIGHT", &SortedAttributes::Height},
                                      {"ALT", &SortedAttributes::Alt},
                                      {"BORDER", &SortedAttributes::Border},
                                      {"SRC", &SortedAttributes::Src}};
  for (const Entry& entry : kFields) {
    if (EqualsUpper(name, entry.upper)) return &(tag.*entry.field);
  }
  return nullptr;
}

void Sort(std::string_view token, SortedAttributes& tag) {
  const Attribute attribute = SplitAttribute(token);
  if (std::optional<std::string_view>* field = FieldNamed(tag, attribute.Name)) {
    if (!*field) *field = attribute.Value;
    return;
  }
  if (!tag.Srcset && EqualsUpper(attribute.Name, "SRCSET")) tag.Srcset = attribute.Value;
  // A name that begins with '=' after a bare name would become that name's value once the
  // attribute between them is gone; a loose slash keeps them apart, as it means nothing.
  if (token.front() == '=' && tag.RestEndsBare) tag.Rest.append(" /");
  tag.Rest.push_back(' ');
  tag.Rest.append(token);
  tag.RestEndsBare = token.find('=', 1) == std::string_view::npos;
}

// Whether the tag's text (after its name) ends in a CR, maybe with its LF, that Chromium reads as
// the first character after an attribute (or the name): right after the blank that ended it, or
// after a loose slash. Chromium then drops a line feed that follows the tag's '>' as if it were
// that CR's (found by the DOM check: "<img src=a \r>\n" and "<img ismap \r>\n" lose the LF,
// "<img src=a  \r>\n", "<img src=a\r>\n" and "<img alt=\r>\n" keep it).
bool DropsLineFeedAfter(std::string_view t) {
  if (t.ends_with("\r\n")) t.remove_suffix(1);
  if (!t.ends_with('\r') || t.size() < 2) return false;
  TagState state = TagState::TagName;
  for (size_t i = 0; i + 2 < t.size(); ++i) state = NextTagState(state, t[i]);
  const char last = t[t.size() - 2];
  const TagState before = state;
  state = NextTagState(state, last);
  const bool between = state == TagState::BeforeName || state == TagState::AfterName;
  return between && (before != state || last == '/');
}

// An attribute value as a browser reads it: `raw` itself when it holds no reference, else its
// decoded text in `room`.
std::string_view Decoded(std::string_view raw, std::string& room) {
  if (raw.find('&') == std::string_view::npos) return raw;
  room.clear();
  DecodeAttributeValue(raw, room);
  return room;
}

// Cuts the attributes of a tag's text after its name as a browser's tokenizer does, and sorts
// each.
void CutAttributes(std::string_view t, SortedAttributes& tag) {
  // The last character that is not white space: a loose slash there closes the tag.
  size_t last = t.size();
  while (last > 0 && IsSpace(t[last - 1])) --last;
  constexpr size_t kNone = std::string_view::npos;
  size_t tokenStart = kNone, tokenEnd = 0;
  auto sortToken = [&] {
    if (tokenStart != kNone) Sort(t.substr(tokenStart, tokenEnd - tokenStart), tag);
    tokenStart = kNone;
  };
  TagState state = TagState::BeforeName;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const TagState before = state;
    state = NextTagState(state, c);
    if (IsLooseSlash(before, c)) {
      sortToken();
      if (i + 1 == last) {
        tag.SelfClosing = true;
      } else {
        tag.Rest.append(" /");
        tag.RestEndsBare = false;
      }
      continue;
    }
    if (state == TagState::Name && before != TagState::Name) {
      sortToken();
      tokenStart = i;
    }
    if (!IsSpace(c) || IsQuoted(before)) tokenEnd = i + 1;
    // A quoted value belongs to its token up to its closing quote, whatever it holds.
    if (IsQuoted(state)) {
      const size_t closing = t.find(c, i + 1);
      if (closing == kNone) {
        tokenEnd = t.size();
        break;
      }
      tokenEnd = closing;
      i = closing - 1;
    }
  }
  sortToken();
}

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

ImgTagRewriter::ImgTagRewriter(const RetagContext& context,
                               std::optional<std::string_view> firstBaseHref)
    : context_(context) {
  if (!firstBaseHref) return;
  std::string href;
  DecodeAttributeValue(*firstBaseHref, href);
  // Until the base is read, a browser may take a picture's address from either folder.
  if (ReadBase(href).Where != PictureBase::Kind::Page) base_.Where = PictureBase::Kind::Elsewhere;
}

void ImgTagRewriter::BaseHref(std::string_view href) {
  std::string decoded;
  DecodeAttributeValue(href, decoded);
  base_ = ReadBase(decoded);
}

std::string_view ImgTagRewriter::ImgTag(std::string_view tagText, const ImgTagPlace& place) {
  SortedAttributes tag;
  tag.Rest.swap(rest_);  // its room, from the tag before
  tag.Rest.clear();
  size_t nameEnd = 0;
  while (nameEnd < tagText.size() && !IsSpace(tagText[nameEnd]) && tagText[nameEnd] != '/') {
    ++nameEnd;
  }
  const std::string_view afterName = tagText.substr(nameEnd);
  CutAttributes(afterName, tag);
  // In a comment the new text must not end with "--" or "--!" before its '>': that would close
  // the comment. What it ends with is known before anything is measured.
  if (place.InComment && !tag.SelfClosing &&
      (tag.Rest.ends_with("--") || tag.Rest.ends_with("--!"))) {
    rest_.swap(tag.Rest);
    return tagText;
  }

  const std::string_view src = tag.Src.value_or("");
  std::string_view alt = tag.Alt.value_or("");
  if (context_.AltFromName && alt.empty()) alt = AltFromPictureName(src);

  // The picture the browser shows: src and srcset as it reads them, against the page's base.
  const std::string_view decodedSrc = Decoded(src, decodedSrc_);
  const std::string_view decodedSrcset = Decoded(tag.Srcset.value_or(""), decodedSrcset_);
  ChooseShownPicture(src, decodedSrc, tag.Srcset.has_value(), decodedSrcset,
                     place.InPictureWithSource, base_, shown_);
  const PictureName picture{shown_.Written, shown_.Path};
  DecideSizes(tag.Width.value_or(""), tag.Height.value_or(""), context_.RetagAll, src,
              shown_.What == ShownPicture::Kind::Measured ? &picture : nullptr, context_.Measure,
              width_, height_);
  std::string_view border = tag.Border.value_or("");
  if (border.empty()) border = "0";

  written_.clear();
  written_.append("IMG ");
  AppendQuoted(written_, "src", src);
  written_.push_back(' ');
  AppendQuoted(written_, "width", width_);
  written_.push_back(' ');
  AppendQuoted(written_, "height", height_);
  written_.push_back(' ');
  AppendQuoted(written_, "alt", alt);
  written_.push_back(' ');
  AppendQuoted(written_, "border", border);
  written_.append(tag.Rest);
  if (tag.SelfClosing) written_.append(" /");
  // The page goes on as Chromium read it: a line feed it dropped after the old tag is dropped after
  // the new one too, which " /\r" does after any attribute.
  if (!place.InComment && place.LineFeedAfter && DropsLineFeedAfter(afterName)) {
    written_.append(tag.SelfClosing ? "\r" : " /\r");
  }
  rest_.swap(tag.Rest);

  pictureBytes_ += context_.Measure.PictureFileBytes(shown_.Path);
  return written_;
}

}  // namespace ostrabel
