// One orbit at a time, with the exact double arithmetic of exact_arithmetic.h at every step.
#include <cmath>

#include "engine/fast/exact_arithmetic.h"
#include "engine/fast/orbit_kernel.h"

namespace fast {
namespace {

enum class Outcome { kAverage, kZeroDerivative, kLiteral };

Outcome follow_orbit(const FastJob& job, float a, float b, float& exponent) {
  double x = job.x0;
  for (unsigned pass = 0; pass < job.warmup_passes; ++pass) {
    if (stop_requested(job)) return Outcome::kLiteral;
    for (unsigned j = 1; j <= job.seq_length; ++j) {
      if (!one_minus_is_exact(x)) {
        count_path(PathCounter::kInexactOneMinusX);
        return Outcome::kLiteral;
      }
      x = exact_logistic_step(job.use_a[j] ? a : b, x);
    }
  }
  float sum = 0.0f;
  for (unsigned pass = 0; pass < job.iterations; ++pass) {
    if (stop_requested(job)) return Outcome::kLiteral;
    for (unsigned j = 1; j <= job.seq_length; ++j) {
      const double r = job.use_a[j] ? a : b;
      if (!one_minus_is_exact(x)) {
        count_path(PathCounter::kInexactOneMinusX);
        return Outcome::kLiteral;
      }
      const double x_next = exact_logistic_step(r, x);
      const double m = std::fabs(exact_derivative(r, x));
      if (m == 0.0) {
        count_path(PathCounter::kZeroDerivative);
        exponent = job.zero_derivative_value;
        return Outcome::kZeroDerivative;
      }
      // m * 4000 is exact; it rounds to at most 16000 exactly when it is at most 16000.5.
      const double scaled = m * 4000.0;
      if (!(scaled <= 16000.5)) {
        count_path(PathCounter::kDerivativeOutsideTable);
        return Outcome::kLiteral;
      }
      const auto k = static_cast<std::size_t>(std::nearbyint(scaled));
      // A sum of two singles, and below a quotient, rounded through 64 bits and then to single
      // is the same as rounded once: 64 >= 2 * 24 + 2.
      sum += job.log2_table[k];
      x = x_next;
    }
  }
  exponent = sum / job.measured_steps;
  return Outcome::kAverage;
}

}  // namespace

void portable_orbit_kernel(const FastJob& job, const float* a, const float* b, std::size_t count,
                           float* exponents, std::uint8_t* needs_literal) {
  for (std::size_t i = 0; i < count; ++i) {
    needs_literal[i] = 1;
    if (!point_is_fast(job, a[i], b[i])) {
      count_path(PathCounter::kRateNotFast);
      continue;
    }
    if (follow_orbit(job, a[i], b[i], exponents[i]) != Outcome::kLiteral) needs_literal[i] = 0;
  }
}

}  // namespace fast
