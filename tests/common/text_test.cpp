/*
 * Checks the small text helpers: FileExtension, an ASCII-only UpperCase, DecimalText and the
 * wildcard matcher MatchesMask. The extension runs from the last dot to the end, but it is empty
 * when a backslash or colon follows that dot. A forward slash does not stop it, so "pics.old/logo"
 * gives ".old/logo".
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/wildcard.h"

namespace ostrabel {
namespace {

TEST(FileExtension, FromTheLastDotUnlessABackslashOrColonFollows) {
  struct Case {
    const char* name;
    const char* extension;
  } cases[] = {
      {"a.gif", ".gif"},
      {"a.tar.gz", ".gz"},
      {"end.", "."},
      {"noext", ""},
      {"pics.old/logo", ".old/logo"},
      {"pics.old\\logo", ""},
      {"c:x.y:z", ""},
      {"", ""},
      {".htaccess", ".htaccess"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExtension(c.name), c.extension) << c.name;
}

TEST(UpperCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperCase("aZ09.gif\xE4\xFC{}`"), "AZ09.GIF\xE4\xFC{}`");
}

TEST(DecimalText, SignedWithoutPadding) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(-1), "-1");
  EXPECT_EQ(DecimalText(65535), "65535");
  // INT32_MIN prints in full, so the negative branch must not negate the value in 32 bits.
  EXPECT_EQ(DecimalText(INT32_MIN), "-2147483648");
}

TEST(MatchesMask, StarsQuestionMarksAndCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"a.htm", "*.htm?", true},
      {"b.html", "*.htm?", true},
      {"INDEX.HTML", "*.htm?", true},
      {"a.htmlx", "*.htm?", false},
      {"a.htm.bak", "*.htm?", false},
      {"a.txt", "*.htm?", false},
      {".", "*", true},
      {"..", "*", true},
      {"x", "x??", true},
      {"xy", "x?z", false},
      {"abc", "a*c", true},
      {"ac", "a*?c", false},
      {"abXc", "a*?c", true},
      {"Readme", "README", true},
      {"read", "readme", false},
      {"a.b.c", "*.c", true},
      {"abab", "*ab", true},
      {"", "*", true},
      {"x", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
  }
}

}  // namespace
}  // namespace ostrabel
