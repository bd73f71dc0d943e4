#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/wildcard.h"

namespace ostrabel {
namespace {

TEST(KbFigure, RoundsTheThirdDecimalHalfUp) {
  struct Case {
    int64_t bytes;
    const char* figure;
  } cases[] = {
      {0, "0.00"},
      {10, "0.01"},
      {127, "0.12"},
      {128, "0.13"},
      {640, "0.63"},
      {1023, "1.00"},
      {1234, "1.21"},
      {1536, "1.50"},
      {12416, "12.13"},
      {1048576, "1024.00"},
      {2147483647, "2097152.00"},
      // Totals past the 32-bit range keep counting.
      {2147483648LL, "2097152.00"},
      {5LL << 40, "5368709120.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(KbFigure(c.bytes), c.figure) << c.bytes;
}

TEST(KbFigure, AnyTotalOfSixtyFourBitSizesIsExactAndNegativesReadRight) {
  const ByteTotal kLargestFile = INT64_MAX;
  struct Case {
    ByteTotal bytes;
    const char* figure;
  } cases[] = {
      // Two tags naming a sparse file of 2^62 bytes, and many naming the largest file there is.
      {ByteTotal{2} << 62, "9007199254740992.00"},
      {kLargestFile * 2, "18014398509481984.00"},
      {kLargestFile * 1000000, "9007199254740991999023.44"},
      {(ByteTotal{1} << 126), "83076749736557242056487941267521536.00"},
      // Rounded half up, towards plus infinity, on either side of zero.
      {-1, "0.00"},
      {-5, "0.00"},
      {-6, "-0.01"},
      {-512, "-0.50"},
      {-1000, "-0.98"},
      {-1024, "-1.00"},
      {ByteTotal{INT64_MIN}, "-9007199254740992.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KbFigure(c.bytes), c.figure) << static_cast<double>(c.bytes);
  }
}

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
