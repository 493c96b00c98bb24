// The orbit step and the derivative in double precision, giving exactly the single values the
// extended-precision evaluation gives.
//
// Products of two singles are exact in double, and so are 2r and 1 - x whenever 1 - x can be
// undone (the caller checks that). What is left is one rounding of an exact value E to double,
// hi, with a residual lo = E - hi, against two roundings of E, first to 64 bits and then to
// single. Both routes agree unless hi lies exactly halfway between two singles: then the
// extended route went off the halfway point whenever |lo| exceeds half a 64-bit unit, and the
// result is the single on the side of lo. Everything here runs only when that happens, or in
// the portable kernel, so it favours clarity over speed.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/fast/path_counters.h"
#include "engine/single_rounding.h"

namespace fast {

// The error of hi = fl(a + b), exactly (Knuth's two-sum).
inline double two_sum_error(double a, double b, double hi) {
  const double b_part = hi - a;
  const double a_part = hi - b_part;
  return (a - a_part) + (b - b_part);
}

// The double whose rounding to single equals the single that E = hi + lo gets when rounded to
// 64 bits first. hi is E rounded to double.
inline double settle_halfway(double hi, double lo, PathCounter corrected, PathCounter kept) {
  if (!lies_halfway_between_singles(hi)) return hi;
  int exponent = 0;
  std::frexp(hi, &exponent);  // hi = f * 2^exponent, 0.5 <= |f| < 1
  const double half_unit_64 = std::ldexp(1.0, exponent - 65);
  if (std::fabs(lo) <= half_unit_64) {
    // The 64-bit rounding lands on the halfway point itself (always so when lo is 0), and both
    // routes round that tie to the even single.
    count_path(kept);
    return hi;
  }
  count_path(corrected);
  // One double further on lo's side is no longer halfway, so it rounds the way E does.
  return std::nextafter(hi, lo > 0.0 ? std::numeric_limits<double>::infinity()
                                     : -std::numeric_limits<double>::infinity());
}

// Orbit values past this bound are left to the literal engine: they only ever grow, and the
// test below stops telling an exact 1 - x from a rounded one far beyond it.
inline constexpr double kLargestFastX = 0x1p32;

// Whether 1 - x is exact in double (and then in extended): subtracting it from 1 gives x back.
// It fails for tiny x, and the bound catches huge and non-finite x.
inline bool one_minus_is_exact(double x) {
  return std::fabs(x) < kLargestFastX && 1.0 - (1.0 - x) == x;
}

// S((r * x) * (1 - x)) as a double holding the single. Requires one_minus_is_exact(x).
inline double exact_logistic_step(double r, double x) {
  const double p = r * x;
  const double q = 1.0 - x;
  const double hi = p * q;
  if (!lies_halfway_between_singles(hi)) return static_cast<float>(hi);
  const double lo = std::fma(p, q, -hi);
  return static_cast<float>(
      settle_halfway(hi, lo, PathCounter::kStepCorrected, PathCounter::kStepHalfwayKept));
}

// S(r - (2 * r) * x) as a double holding the single. Needs only finite r and x.
inline double exact_derivative(double r, double x) {
  const double t = (r + r) * x;
  const double hi = r - t;
  if (!lies_halfway_between_singles(hi)) return static_cast<float>(hi);
  const double lo = two_sum_error(r, -t, hi);
  return static_cast<float>(settle_halfway(hi, lo, PathCounter::kDerivativeCorrected,
                                           PathCounter::kDerivativeHalfwayKept));
}

// Rates the double arithmetic vouches for: finite with |r| >= 2^-20. With such rates and an
// exact 1 - x, a nonzero step result is at least 2^-74 and a nonzero derivative at least 2^-44
// in magnitude, so no single subnormal (whose halfway points differ) can appear; and an orbit
// that has grown past 2^32 keeps growing. A rate of 0 is left to the literal engine too: it
// would turn a huge x back into 0, or an infinite one into a NaN.
inline bool rate_is_fast(float r) {
  const float magnitude = std::fabs(r);
  return magnitude >= 0x1p-20f && magnitude <= std::numeric_limits<float>::max();
}

}  // namespace fast
