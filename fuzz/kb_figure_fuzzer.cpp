// The kB figure of a byte count (a 128-bit total): for every count that is not negative, whole
// kilobytes in decimal without leading zeros, a dot and two decimals, equal to bytes / 1024
// rounded half up to two decimals as a schoolbook long division on the decimal digits works it
// out. Negative counts come back in the same form after a minus sign.
//
// Input: a mode byte, then up to 16 bytes of a little-endian value (missing bytes are 0). The mode
// steers the value to where faults hide: raw, near 0, near the largest count, just around a
// rounding half-way point, or negative.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/report.h"

namespace {

// The figure's argument. The oracle below works on decimal text, so a wider count only needs a
// wider Bytes, Unsigned and decoding.
using Bytes = __int128;
using Unsigned = unsigned __int128;

constexpr unsigned kBytesPerKb = 1024;

std::string DecimalDigits(Unsigned value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// (digits * 100 + 512) / 1024 by hand: append two zeros, add 512 on the digits, divide digit by
// digit. Returns the quotient without leading zeros ("0" for zero).
std::string HundredthsOfKb(const std::string& digits) {
  std::string scaled = digits + "00";
  unsigned carry = kBytesPerKb / 2;
  for (size_t i = scaled.size(); i-- > 0 && carry != 0;) {
    const unsigned sum = static_cast<unsigned>(scaled[i] - '0') + carry % 10;
    scaled[i] = static_cast<char>('0' + sum % 10);
    carry = carry / 10 + sum / 10;
  }
  if (carry != 0) scaled.insert(0, DecimalDigits(carry));
  std::string quotient;
  unsigned remainder = 0;
  for (char digit : scaled) {
    remainder = remainder * 10 + static_cast<unsigned>(digit - '0');
    quotient += static_cast<char>('0' + remainder / kBytesPerKb);
    remainder %= kBytesPerKb;
  }
  const size_t first = quotient.find_first_not_of('0');
  return first == std::string::npos ? "0" : quotient.substr(first);
}

std::string ExpectedFigure(Unsigned bytes) {
  std::string hundredths = HundredthsOfKb(DecimalDigits(bytes));
  if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');
  return hundredths.substr(0, hundredths.size() - 2) + "." +
         hundredths.substr(hundredths.size() - 2);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits without a leading zero (unless just "0"), a dot, exactly two digits.
bool WellFormed(const std::string& figure) {
  const size_t dot = figure.find('.');
  if (dot == std::string::npos || dot == 0 || figure.size() != dot + 3) return false;
  if (figure[0] == '0' && dot != 1) return false;
  for (size_t i = 0; i < figure.size(); ++i) {
    if (i != dot && !IsDigit(figure[i])) return false;
  }
  return true;
}

Bytes Decode(const uint8_t* data, size_t size) {
  Unsigned raw = 0;
  for (size_t i = 1; i < size && i <= sizeof raw; ++i) raw |= Unsigned{data[i]} << (8 * (i - 1));
  constexpr Bytes kMax = static_cast<Bytes>(~Unsigned{0} >> 1);
  switch (size == 0 ? 0 : data[0] % 5) {
    case 0:
      return static_cast<Bytes>(raw);
    case 1:
      return static_cast<Bytes>(raw % (Unsigned{1} << 24));
    case 2:
      return kMax - static_cast<Bytes>(raw % (Unsigned{1} << 24));
    case 3: {
      // Bytes whose hundredths of a kB sit just around k + 1/2: 100 * bytes near 1024 k + 512,
      // so bytes near 10.24 k + 5.12, k small enough that this stays below the largest count.
      const Unsigned k = (raw >> 4) % (static_cast<Unsigned>(kMax) / 11);
      const Unsigned halfway = k / 100 * 1024 + k % 100 * 1024 / 100 + 5;
      return static_cast<Bytes>(halfway) + static_cast<Bytes>(raw & 0xF) - 8;
    }
    default:
      return static_cast<Bytes>(raw | (Unsigned{1} << 127));  // negative
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes bytes = Decode(data, size);
  const std::string figure = ostrabel::KbFigure(bytes);
  if (bytes < 0) {
    if (!WellFormed(figure[0] == '-' ? figure.substr(1) : figure)) std::abort();
    return 0;
  }
  if (!WellFormed(figure)) std::abort();
  if (figure != ExpectedFigure(static_cast<Unsigned>(bytes))) std::abort();
  return 0;
}
