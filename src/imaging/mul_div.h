// Integer scaling as the Windows graphics services do it. Every picture scaling goes through here,
// one step at a time: folding two scalings into one would round once instead of twice and change
// results.
#pragma once

#include <cstdint>

namespace ostrabel {

// value * multiplier / divisor: the product is formed exactly, the quotient is rounded to the
// nearest integer with an exact half going away from zero. A divisor of 0, or a result outside
// the signed 32-bit range, gives -1 (indistinguishable from a true -1, as on Windows).
int32_t MulDiv(int32_t value, int32_t multiplier, int32_t divisor);

// The same rule for operands that a 32-bit integer cannot always hold: a value up to 2^32 in
// magnitude (the difference of two int32 coordinates) and a divisor up to 2^62 in magnitude
// (an int32 count of millimetres times 100). Operands outside those ranges give -1.
int32_t MulDivWide(int64_t value, int32_t multiplier, int64_t divisor);

}  // namespace ostrabel
