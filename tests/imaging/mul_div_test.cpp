/*
 * Tests MulDiv and MulDivWide, which scale a value by multiplier / divisor and round to the
 * nearest integer, with halves rounded away from zero. Both return -1 when the divisor is zero or
 * the rounded result falls outside int32, so a real -1 and a failure cannot be told apart. Most
 * tests check hand-worked tables. The last test compares both functions against ReferenceMulDiv,
 * an exact 128-bit computation, over grids of edge operands.
 */
#include "imaging/mul_div.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace ostrabel {
namespace {

// The int32 bounds every result must fall within; one step past either one yields -1.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// One call and its expected result; an expected -1 may mean a true -1 or a refusal.
struct Case {
  int32_t value;
  int32_t multiplier;
  int32_t divisor;
  int32_t expected;
};

// Rounding once matters: 15 * 2540 / 576 rounds to 66, and 66 * 96 / 2540 rounds to 2. Done in one
// step, 15 * 96 / 576 = 1440 / 576 = 2.5, which rounds to 3.
TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZero) {
  const Case cases[] = {
      {5, 1, 2, 3},           // 2.5
      {-5, 1, 2, -3},         // -2.5
      {5, -1, 2, -3},         // sign from the multiplier
      {5, 1, -2, -3},         // sign from the divisor
      {-5, -1, 2, 3},         // two negatives
      {-5, 1, -2, 3},         //
      {-5, -1, -2, -3},       // three negatives
      {1, 1, 2, 1},           // 0.5
      {-1, 1, 2, -1},         // -0.5
      {7, 1, 3, 2},           // 2.33 down
      {8, 1, 3, 3},           // 2.67 up
      {-7, 1, 3, -2},         // -2.33 towards zero
      {-8, 1, 3, -3},         // -2.67 away from zero
      {1, 1, 3, 0},           // 0.33
      {-1, 1, 3, 0},          // -0.33 gives 0, not -0 or -1
      {0, 5, 7, 0},           //
      {0, -5, 7, 0},          //
      {15, 2540, 576, 66},    // 66.15
      {66, 96, 2540, 2},      // 2.49
      {15, 96, 576, 3},       // 2.5: why the scalings stay separate
      {300, 2540, 96, 7938},  // 7937.5
      {-100, 2540, 1440, -176},
      {-176, 96, 2540, -7},  // -6.65
      {7938, 1280, 32000, 318},
      {2540, 1024, 32000, 81},  // 81.28
      {1270, 768, 24000, 41},   // 40.64
  };
  // The message prints the operands, so a failing row can be found in the table.
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.value, c.multiplier, c.divisor), c.expected)
        << c.value << " * " << c.multiplier << " / " << c.divisor;
  }
}

// Worked example: 65535 * 65537 = 2^32 - 1, and half of that is 2147483647.5, which rounds away
// from zero to 2^31 and does not fit. The negative of the same product rounds to -2^31, which does
// fit.
TEST(MulDiv, DivisorZeroAndResultsOutsideInt32GiveMinusOne) {
  const Case cases[] = {
      {1, 1, 0, -1},
      {0, 0, 0, -1},
      {kMin, kMin, 0, -1},
      {kMax, 2, 1, -1},          // 2^32 - 2
      {kMax, kMax, 1, -1},       //
      {kMax, 2, 2, kMax},        // the product leaves 32 bits, the quotient does not
      {kMax, kMax, kMax, kMax},  //
      {65535, 65537, 2, -1},     // 2147483647.5 rounds up to 2^31
      {-65535, 65537, 2, kMin},  // -2147483647.5 rounds to exactly INT32_MIN
      {-65535, 65537, 3, -1431655765},
      {-65535, 65537, 1, -1},  // -(2^32 - 1)
      {-1, 1, 1, -1},          // a true -1 looks the same
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.value, c.multiplier, c.divisor), c.expected)
        << c.value << " * " << c.multiplier << " / " << c.divisor;
  }
}

// kMin has no positive counterpart in int32, so kMin * -1 / 1 gives -1. With a second negation,
// kMin * -1 / -1, the result comes back to kMin.
TEST(MulDiv, Int32MinOperands) {
  const Case cases[] = {
      {kMin, 1, 1, kMin},        {kMin, -1, 1, -1},  // 2^31 does not fit
      {kMin, 1, -1, -1},                             //
      {1, kMin, -1, -1},                             //
      {kMin, -1, -1, kMin},                          // back to -2^31
      {kMin, kMin, kMin, kMin},                      //
      {kMin, kMin, kMax, -1},                        // 2^62 / (2^31 - 1) is a bit over 2^31
      {kMin, -1, 2, 1073741824}, {kMin, 1, 2, -1073741824},
      {kMin, 3, 4, -1610612736}, {1, 1, kMin, 0},  // tiny quotient
      {kMin, 1, kMin, 1},                          //
      {kMax, 1, kMin, -1},                         // -0.99999 rounds to -1
      {-1073741824, 4, 2, kMin},                   // exactly -2^31
      {1073741824, 4, 2, -1},                      // exactly 2^31
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.value, c.multiplier, c.divisor), c.expected)
        << c.value << " * " << c.multiplier << " / " << c.divisor;
  }
}

// Value and divisor are 64-bit here. Worked example: 2147483649 * 1024 = 2199023256576, and
// dividing by 32000 gives 68719476.768, which rounds to 68719477. Per the cases, a value past 2^32
// in magnitude or a divisor past 2^62 gives -1.
TEST(MulDivWide, TakesValuesAndDivisorsBeyondInt32) {
  struct WideCase {
    int64_t value;
    int32_t multiplier;
    int64_t divisor;
    int32_t expected;
  } cases[] = {
      {2147483649LL, 1024, 32000, 68719477},     // edges -2 and 2^31-1, 68719476.8
      {-2147483649LL, 1024, 32000, -68719477},   //
      {4294967295LL, 1, 100000, 42950},          // the widest int32 frame, 42949.67
      {4294967296LL, kMax, 1, -1},               // largest product allowed, far too big
      {4294967296LL, kMin, 4294967296LL, kMin},  // 2^63 / 2^32
      {2540, 1024, 4294967300LL, 0},             // 42949673 mm * 100, no wrap to 4
      {2000000000, 1024, 2147483700LL, 954},     // 953.67, no wrap to a negative divisor
      {2000000000, 1024, -2147483700LL, -954},   //
      {5, 1, 4611686018427387904LL, 0},          // divisor 2^62
      {4294967297LL, 1, 1, -1},                  // value beyond 2^32
      {1, 1, 4611686018427387905LL, -1},         // divisor beyond 2^62
      {1, 1, 0, -1},                             //
      {std::numeric_limits<int64_t>::min(), 1, 1, -1},
  };
  for (const WideCase& c : cases) {
    EXPECT_EQ(MulDivWide(c.value, c.multiplier, c.divisor), c.expected)
        << c.value << " * " << c.multiplier << " / " << c.divisor;
  }
}

// Checks the magnitude-and-sign arithmetic against a plain signed 128-bit computation over a grid
// of awkward operands.
int64_t ReferenceMulDiv(int64_t value, int64_t multiplier, int64_t divisor) {
  // A zero divisor gives -1, matching the functions under test.
  if (divisor == 0) return -1;
  // __extension__ keeps pedantic warnings quiet about the compiler's own __int128 type.
  __extension__ using Int128 = __int128;
  // The grids' products stay far inside 128 bits, so this product is exact.
  const Int128 product = Int128{value} * multiplier;
  // C++ division truncates, and the remainder takes the product's sign.
  Int128 quotient = product / divisor;  // truncated towards zero
  const Int128 remainder = product % divisor;
  // Twice the remainder's magnitude reaching |divisor| means the fraction was at least one half.
  // Example: -5 / 2 truncates to -2 with remainder -1, and 2 >= 2.
  const Int128 twiceRemainder = remainder < 0 ? -2 * remainder : 2 * remainder;
  const Int128 divisorMagnitude = divisor < 0 ? -Int128{divisor} : Int128{divisor};
  // Step one unit away from zero, in the sign of the exact quotient. For -5 / 2 the signs differ,
  // so -2 becomes -3.
  if (twiceRemainder >= divisorMagnitude) quotient += (product < 0) != (divisor < 0) ? -1 : 1;
  // Out-of-range results map to the same -1 sentinel as the functions under test.
  if (quotient < kMin || quotient > kMax) return -1;
  return static_cast<int64_t>(quotient);
}

// 20 samples cubed gives 8000 calls, including zero divisors, both int32 bounds and their
// neighbours. ASSERT stops at the first mismatch instead of flooding the log.
TEST(MulDiv, MatchesExactArithmeticOverAGrid) {
  const int32_t samples[] = {kMin, kMin + 1, -1073741824, -65537,     -2540,    -7,  -3,
                             -2,   -1,       0,           1,          2,        3,   7,
                             96,   2540,     65535,       1073741824, kMax - 1, kMax};
  for (int32_t v : samples) {
    for (int32_t m : samples) {
      for (int32_t d : samples) {
        ASSERT_EQ(MulDiv(v, m, d), ReferenceMulDiv(v, m, d)) << v << " * " << m << " / " << d;
      }
    }
  }
  // 6 values just beyond int32, or at ±2^32, are crossed with the 20 multipliers and 7 divisors of
  // either sign, some beyond int32: 840 calls of MulDivWide.
  const int64_t wideValues[] = {-4294967296LL, -4294967295LL, -2147483649LL,
                                2147483648LL,  4294967295LL,  4294967296LL};
  const int64_t wideDivisors[] = {-214748364700LL, -4294967300LL, -3, 2, 32000,
                                  2147483700LL,    214748364700LL};
  for (int64_t v : wideValues) {
    for (int32_t m : samples) {
      for (int64_t d : wideDivisors) {
        ASSERT_EQ(MulDivWide(v, m, d), ReferenceMulDiv(v, m, d)) << v << " * " << m << " / " << d;
      }
    }
  }
}

}  // namespace
}  // namespace ostrabel
