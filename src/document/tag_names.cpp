/*
 * Recognises, in any letter case, the element names whose tags change how a page is read, and
 * hashes names for the stack of open elements. The names sit in one table sorted by length, which
 * is checked at compile time. A constant index built from the table gives the slice of entries for
 * each length. Lookup therefore compares a name only with names of its own length, testing the
 * first letter before the rest.
 */
#include "document/tag_names.h"

#include <iterator>

#include "common/text.h"

namespace ostrabel {

namespace {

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

// An entry out of order would put names outside the slice Lookup searches for their length, so
// they would never be found.
constexpr bool SortedByLength() {
  for (size_t i = 1; i < std::size(kNames); ++i) {
    if (kNames[i - 1].lower.size() > kNames[i].lower.size()) return false;
  }
  return true;
}
static_assert(SortedByLength(), "Classify looks names up by their length");

// This is the length of "annotation-xml", the longest name in the table. Longer names cannot match
// and are refused before the index is read.
constexpr size_t kLongestName = 14;

// Where the names of each length begin in kNames (which is sorted by length).
struct NameIndex {
  // begin[L] is the first entry at least L long, so entries of length L run from begin[L] to
  // begin[L + 1]. The extra slot gives the longest length its end. Example: the five one-letter
  // names give begin[1] = 0 and begin[2] = 5.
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

}  // namespace

const NameEntry* Lookup(std::string_view name) {
  // The empty check guards name[0]. The length check keeps begin[size + 1] within the array.
  if (name.empty() || name.size() > kLongestName) return nullptr;
  const char first = LowerChar(name[0]);
  for (size_t i = kNameIndex.begin[name.size()]; i < kNameIndex.begin[name.size() + 1]; ++i) {
    // Comparing the lowered first letter first skips most entries of the same length cheaply.
    if (kNames[i].lower[0] == first && EqualsLower(name, kNames[i].lower)) return &kNames[i];
  }
  return nullptr;
}

Name Classify(std::string_view name) {
  const NameEntry* entry = Lookup(name);
  return entry ? entry->name : Name::Other;
}

uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  // This is FNV-1a over the lowered bytes, so "SVG" and "svg" hash alike.
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(LowerChar(c))) * 16777619u;
  return hash;
}

}  // namespace ostrabel
