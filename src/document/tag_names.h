// The names of the elements whose tags change how the rest of a page is read, and how the
// tokenizer knows them.
#pragma once

#include <cstdint>
#include <string_view>

namespace ostrabel {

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

// The entry of a tag's name, in any case; nothing for a name that does not change the reading.
const NameEntry* Lookup(std::string_view name);

// The name's kind; Name::Other for a name that does not change the reading.
Name Classify(std::string_view name);

// A name as the stack of open elements keeps it: lower case, hashed.
uint32_t NameHash(std::string_view name);

}  // namespace ostrabel
