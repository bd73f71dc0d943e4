// The elements open in foreign content (svg, math) and inside its HTML integration points: where
// a start tag is read by HTML's rules, where CDATA opens, and what an end tag closes. Outside
// foreign content it holds nothing and costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "document/tag_names.h"

namespace ostrabel {

class ForeignContent {
 public:
  enum class Kind : uint8_t {
    Svg,              // an svg element that is no integration point
    Math,             // likewise for math
    HtmlIntegration,  // foreignObject, desc, title; annotation-xml holding HTML
    TextIntegration,  // mi, mo, mn, ms, mtext
    AnnotationXml,    // annotation-xml holding anything else
    Html,             // an HTML element inside an integration point
  };

  // Outside foreign content.
  bool Empty() const { return open_.empty(); }
  // Whether the element the next tag meets is foreign, integration points included: there
  // <![CDATA[ opens a CDATA section.
  bool InForeignElement() const { return !open_.empty() && open_.back().kind != Kind::Html; }
  // Whether a start tag of this name is read by HTML's rules where the page now stands.
  bool StartTagIsHtml(Name name) const;

  // An element opened by a start tag of HTML's rules (svg or math begin foreign content; any
  // other element is kept only inside it).
  void Push(std::string_view nameText, Kind kind);
  // A start tag read by foreign content's rules: an element of the namespace it stands in.
  void PushForeign(Name name, std::string_view nameText, std::string_view afterName);
  // A start tag that leaves foreign content closes every foreign element up to an integration
  // point or an HTML element.
  void Leave();
  // An end tag met inside foreign content.
  void EndTag(Name name, std::string_view nameText);

 private:
  struct OpenElement {
    uint32_t name;  // NameHash of the name
    Kind kind;
  };
  // More open elements than any page nests are not kept: the reading stays bounded.
  static constexpr size_t kMaxOpenElements = 1 << 16;

  std::vector<OpenElement> open_;
};

}  // namespace ostrabel
