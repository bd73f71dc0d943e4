// Attribute values as a browser reads them: each row checked against what Chromium puts in the
// DOM for the same attribute.
#include "document/character_references.h"

#include <gtest/gtest.h>

namespace ostrabel {
namespace {

TEST(DecodeAttributeValue, AsABrowserReadsAttributes) {
  const struct {
    std::string raw;
    std::string decoded;
  } cases[] = {
      {"a.gif", "a.gif"},
      {"a&amp;b.gif", "a&b.gif"},
      {"&#97;.gif", "a.gif"},
      {"&#x61;&#X62;&#99", "abc"},
      {"a&period;gif", "a.gif"},
      // A name without its ';' counts only where neither '=' nor a letter or digit follows.
      {"a&ampb.gif", "a&ampb.gif"},
      {"&amp=1", "&amp=1"},
      {"&amp", "&"},
      {"&amp b", "& b"},
      {"&AElig y", "\xC3\x86 y"},
      {"&nbsp", "\xC2\xA0"},
      // The longest name that matches, and only names of the table.
      {"&notin;", "\xE2\x88\x89"},
      {"&notit;", "&notit;"},
      {"&not;", "\xC2\xAC"},
      {"&lt=&lt;=", "&lt=<="},
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
      {"&nosuchname;", "&nosuchname;"},
      // Numbers: 0, surrogates and past U+10FFFF give U+FFFD; 0x80..0x9F are Windows-1252.
      {"&#0;", "\xEF\xBF\xBD"},
      {"&#xD800;", "\xEF\xBF\xBD"},
      {"&#1114112;", "\xEF\xBF\xBD"},
      {"&#99999999999999999999;", "\xEF\xBF\xBD"},
      {"&#128;", "\xE2\x82\xAC"},
      {"&#x81;", "\xC2\x81"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      // No digits, no name: no reference.
      {"&#;&#x;&;&", "&#;&#x;&;&"},
      // Other bytes pass as they are.
      {std::string("\xE9&amp;\0x", 8), std::string("\xE9&\0x", 4)},
  };
  for (const auto& c : cases) {
    std::string out = "kept:";
    DecodeAttributeValue(c.raw, out);
    EXPECT_EQ(out, "kept:" + c.decoded) << c.raw;
  }
}

}  // namespace
}  // namespace ostrabel
