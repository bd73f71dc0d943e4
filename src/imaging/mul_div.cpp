#include "imaging/mul_div.h"

namespace ostrabel {

namespace {

constexpr uint64_t kMaxValueMagnitude = uint64_t{1} << 32;
constexpr uint64_t kMaxDivisorMagnitude = uint64_t{1} << 62;
constexpr uint64_t kInt32MinMagnitude = uint64_t{1} << 31;

// Magnitude of a signed 64-bit number; exact for INT64_MIN too.
uint64_t Magnitude(int64_t v) {
  return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

}  // namespace

int32_t MulDivWide(int64_t value, int32_t multiplier, int64_t divisor) {
  const uint64_t valueMagnitude = Magnitude(value);
  const uint64_t divisorMagnitude = Magnitude(divisor);
  if (divisor == 0 || valueMagnitude > kMaxValueMagnitude ||
      divisorMagnitude > kMaxDivisorMagnitude) {
    return -1;
  }
  // At most 2^32 * 2^31 = 2^63, so the product is exact in 64 unsigned bits.
  const uint64_t product = valueMagnitude * Magnitude(multiplier);
  uint64_t quotient = product / divisorMagnitude;
  const uint64_t remainder = product % divisorMagnitude;
  // remainder >= divisor / 2 without forming 2 * remainder; an exact half rounds up in magnitude,
  // which is away from zero once the sign is put back.
  if (remainder >= divisorMagnitude - remainder) ++quotient;
  const bool negative = ((value < 0) != (multiplier < 0)) != (divisor < 0);
  if (negative && quotient != 0) {
    if (quotient > kInt32MinMagnitude) return -1;
    return static_cast<int32_t>(-static_cast<int64_t>(quotient));
  }
  if (quotient >= kInt32MinMagnitude) return -1;
  return static_cast<int32_t>(quotient);
}

int32_t MulDiv(int32_t value, int32_t multiplier, int32_t divisor) {
  return MulDivWide(value, multiplier, divisor);
}

}  // namespace ostrabel
