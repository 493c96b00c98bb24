/*
 * Turns a long double into fixed-width decimal text, taking the digits from exact big-integer
 * arithmetic. real_form deals with the sign, zero and non-finite values itself and passes the rest
 * to fifteen_digits, which splits the value into a 64-bit integer and a power of two.
 * eighteen_digits then searches for the decimal exponent, calling twice_scaled for each try, and
 * fifteen_digits cuts its result.
 */
#include "param_file/real_format.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "param_file/big_natural.h"

namespace {

constexpr std::uint64_t kTenTo14 = 100000000000000ULL;
constexpr std::uint64_t kTenTo15 = 10 * kTenTo14;
constexpr std::uint64_t kTenTo17 = 100 * kTenTo15;
constexpr std::uint64_t kTenTo18 = 10 * kTenTo17;

struct Digits {
  std::uint64_t mantissa = 0;  // 15 digits, 10^14 <= mantissa < 10^15 (0 for zero)
  int exponent = 0;
};

// floor(2 * significand * 2^binary_exponent * 10^decimal_shift), computed exactly, and
// whether the floor dropped a nonzero fraction.
BigNatural twice_scaled(std::uint64_t significand, int binary_exponent, int decimal_shift,
                        bool& inexact) {
  BigNatural value(significand);
  int twos = binary_exponent + 1;
  int fives_divisor = 0;
  if (decimal_shift >= 0) {
    value.multiply_power_of_ten(decimal_shift);
  } else {
    twos += decimal_shift;  // 10^-k = 2^-k * 5^-k
    fives_divisor = -decimal_shift;
  }
  inexact = false;
  if (twos >= 0) {
    value.shift_left(twos);
  } else {
    inexact = value.shift_right(-twos);
  }
  // Flooring after the shift and again here gives the same as flooring once, since the divisor is
  // a whole number; a remainder lost in either step counts.
  inexact |= value.divide_power_of_five(fives_divisor);
  return value;
}

// Eighteen significant digits of |value| = significand * 2^binary_exponent, rounded to
// nearest with ties to even, and the decimal exponent of the leading digit.
void eighteen_digits(std::uint64_t significand, int binary_exponent, long double magnitude,
                     std::uint64_t& digits, int& exponent) {
  // The logarithm is rounded and can miss near a power of ten, so it is only a first guess that
  // the loop corrects.
  exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  for (;;) {
    bool inexact = false;
    const BigNatural twice = twice_scaled(significand, binary_exponent, 17 - exponent, inexact);
    // Twice an eighteen-digit number is below 2 * 10^18 and fits, so a longer result means the
    // exponent is too low.
    if (!twice.fits_64_bits()) {
      ++exponent;
      continue;
    }
    const std::uint64_t twice_floor = twice.low_64_bits();
    std::uint64_t floor = twice_floor >> 1;
    if (floor >= kTenTo18) {
      ++exponent;
      continue;
    }
    if (floor < kTenTo17) {
      --exponent;
      continue;
    }
    const bool half_or_more = (twice_floor & 1) != 0;
    // The odd bit is worth a half: a twice_floor of 7 is 3.5 and goes to the even 4, while 5 is
    // 2.5 and stays at 2, unless inexact shows that a little more was dropped.
    if (half_or_more && (inexact || (floor & 1) != 0)) ++floor;
    if (floor == kTenTo18) {
      floor = kTenTo17;
      ++exponent;
    }
    digits = floor;
    return;
  }
}

Digits fifteen_digits(long double magnitude) {
  int binary_exponent = 0;
  const long double fraction = std::frexp(magnitude, &binary_exponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  std::uint64_t eighteen = 0;
  Digits result;
  eighteen_digits(significand, binary_exponent - 64, magnitude, eighteen, result.exponent);
  result.mantissa = eighteen / 1000;
  // Looks at digits already rounded once: 123456789012345499.6 arrives as 123456789012345500 and
  // gives 123456789012346.
  if ((eighteen / 100) % 10 >= 5) ++result.mantissa;
  if (result.mantissa == kTenTo15) {
    result.mantissa = kTenTo14;
    ++result.exponent;
  }
  return result;
}

}  // namespace

std::string real_form(long double value) {
  const char sign = std::signbit(value) ? '-' : ' ';
  if (!std::isfinite(value)) {
    std::string text(1, sign);
    text += std::isnan(value) ? "NAN" : "INF";
    text.resize(kRealFormChars, ' ');
    return text;
  }
  const long double magnitude = std::fabs(value);
  Digits digits;
  // Smaller magnitudes keep mantissa 0 and exponent 0, but not a lost sign: -0.0 gives
  // "-0.00000000000000E+0000".
  if (magnitude >= LDBL_MIN) digits = fifteen_digits(magnitude);

  char mantissa[16];
  std::snprintf(mantissa, sizeof mantissa, "%015llu",
                static_cast<unsigned long long>(digits.mantissa));
  // The extended range keeps the decimal exponent within four digits (at most 4951).
  const unsigned exponent_digits = static_cast<unsigned>(std::abs(digits.exponent)) % 10000u;
  char text[kRealFormChars + 8];
  std::snprintf(text, sizeof text, "%c%c.%sE%c%04u", sign, mantissa[0], mantissa + 1,
                digits.exponent < 0 ? '-' : '+', exponent_digits);
  return text;
}
