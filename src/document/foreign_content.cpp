/*
 * Keeps a stack of the open elements of foreign content, each one a name hash and a Kind.
 * StartTagIsHtml looks only at the top entry. PushForeign picks the new kind from the top entry
 * (svg or math) and the tag's name. Leave and EndTag pop from the top, so every decision depends
 * on how the entries were pushed.
 */
#include "document/foreign_content.h"

#include <optional>

#include "common/text.h"
#include "document/tokenizer.h"

namespace ostrabel {

bool ForeignContent::StartTagIsHtml(Name name) const {
  // An empty stack means the page is outside foreign content, so every start tag there is read by
  // HTML's rules.
  if (open_.empty()) return true;
  switch (open_.back().kind) {
    case Kind::Html:
    case Kind::HtmlIntegration:
      return true;
    case Kind::TextIntegration:
      return name != Name::MathGlyph;
    case Kind::AnnotationXml:
      return name == Name::Svg;
    case Kind::Svg:
    case Kind::Math:
      return false;
  }
  return true;
}

void ForeignContent::Push(std::string_view nameText, Kind kind) {
  // Past kMaxOpenElements entries the element is not recorded at all.
  if (open_.size() < kMaxOpenElements) open_.push_back({NameHash(nameText), kind});
}

void ForeignContent::PushForeign(Name name, std::string_view nameText, std::string_view afterName) {
  // The stack must not be empty here, because its top decides whether the new element belongs to
  // svg or to math.
  const bool svg = open_.back().kind == Kind::Svg;
  Kind kind = svg ? Kind::Svg : Kind::Math;
  if (svg && (name == Name::HtmlIntegration || EqualsLower(nameText, "title"))) {
    kind = Kind::HtmlIntegration;
  } else if (!svg && name == Name::TextIntegration) {
    kind = Kind::TextIntegration;
  } else if (!svg && name == Name::AnnotationXml) {
    // An annotation-xml is an HTML integration point only when its encoding, in any case, is
    // text/html or application/xhtml+xml. Without that encoding it is AnnotationXml.
    const std::optional<std::string_view> encoding = FindAttribute(afterName, "encoding");
    const bool html = encoding && (EqualsLower(*encoding, "text/html") ||
                                   EqualsLower(*encoding, "application/xhtml+xml"));
    kind = html ? Kind::HtmlIntegration : Kind::AnnotationXml;
  }
  Push(nameText, kind);
}

void ForeignContent::Leave() {
  // Stops at the first Html, HtmlIntegration or TextIntegration entry, and on an empty stack.
  while (!open_.empty() && (open_.back().kind == Kind::Svg || open_.back().kind == Kind::Math ||
                            open_.back().kind == Kind::AnnotationXml)) {
    open_.pop_back();
  }
}

void ForeignContent::EndTag(Name name, std::string_view nameText) {
  if (open_.empty()) return;
  const uint32_t hash = NameHash(nameText);
  if (open_.back().kind == Kind::Html) {
    // HTML's rules inside an integration point: the element of that name, if it is open there.
    for (size_t i = open_.size(); i > 0 && open_[i - 1].kind == Kind::Html; --i) {
      if (open_[i - 1].name == hash) {
        // Pops the matching element together with everything above it.
        open_.resize(i - 1);
        return;
      }
    }
    return;
  }
  if (name == Name::Paragraph || name == Name::Break) {
    Leave();
    return;
  }
  bool special = false;  // an integration point below stops HTML's rules for this end tag
  for (size_t i = open_.size(); i > 0; --i) {
    const OpenElement& element = open_[i - 1];
    if (element.name == hash) {
      open_.resize(i - 1);
      return;
    }
    // An HTML element below stops the search, and nothing is closed.
    if (element.kind == Kind::Html) return;
    special = special || element.kind == Kind::HtmlIntegration ||
              element.kind == Kind::TextIntegration || element.kind == Kind::AnnotationXml;
  }
  // No foreign element of that name: HTML's rules may close an element the foreign content
  // stands in, and it with it.
  if (!special) open_.clear();
}

}  // namespace ostrabel
