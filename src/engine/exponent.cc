#include "engine/exponent.h"

#include <cassert>
#include <cmath>
#include <limits>

ExponentSettings exponent_settings_for(const FractalParams& params) {
  ExponentSettings s;
  s.x0 = params.growth_rate;
  // The record holds at most kMaxSequenzChars characters; a longer text is cut there so the
  // flags are never written past their end.
  const std::size_t length =
      params.sequenz.size() < kMaxSequenzChars ? params.sequenz.size() : kMaxSequenzChars;
  s.seq_length = static_cast<std::uint8_t>(length);
  for (std::size_t i = 1; i <= kMaxSequenzChars; ++i) {
    const char c = i <= length ? params.sequenz[i - 1] : '\0';
    s.use_a[i] = c == 'A' || c == 'a';
  }
  s.inv_ln2 = static_cast<float>(1.0L / std::log(2.0L));
  s.zero_derivative_value = static_cast<float>(-std::exp(10.0L));
  s.iterations = params.iterations;
  return s;
}

namespace {

// S((r * x) * (1 - x)): evaluated in extended precision, rounded once to single.
inline float logistic_step(float r, float x) {
  const long double rl = r;
  const long double xl = x;
  return static_cast<float>((rl * xl) * (1.0L - xl));
}

// S(r - (2 * r) * x): the map's derivative at x.
inline float logistic_derivative(float r, float x) {
  const long double rl = r;
  return static_cast<float>(rl - (2.0L * rl) * static_cast<long double>(x));
}

// An orbit that leaves the unit interval gets a derivative past the end of the table (or no
// number at all); such a point escapes, and its exponent is taken as +infinity, which the
// colour mapping leaves undrawn.
constexpr float kEscapedExponent = std::numeric_limits<float>::infinity();

}  // namespace

// Cases without a measured step (an empty sequence, or zero iterations) return 0: the average
// is never formed, and 0 is where it starts. An empty sequence also runs no warm-up, so no
// division by its length takes place.
float literal_exponent(const ExponentSettings& s, const LogTable& log_table, float a, float b) {
  const float* table = log_table.entry;
  const long double scale = log_scale;
  const long double inv_ln2 = s.inv_ln2;
  const unsigned length = s.seq_length;
  if (length == 0) return 0.0f;

  float x = s.x0;
  float sum = 0.0f;
  float avg = 0.0f;
  std::int32_t n = 0;

  const unsigned passes = kWarmupBudget / length;
  for (unsigned pass = 0; pass < passes; ++pass) {
    for (unsigned j = 1; j <= length; ++j) {
      x = logistic_step(s.use_a[j] ? a : b, x);
    }
  }

  for (unsigned pass = 0; pass < s.iterations; ++pass) {
    for (unsigned j = 1; j <= length; ++j) {
      const float r = s.use_a[j] ? a : b;
      ++n;
      const float x_next = logistic_step(r, x);
      const float m = std::fabs(logistic_derivative(r, x));
      if (m == 0.0f) return s.zero_derivative_value;
      const long double product = static_cast<long double>(m) * scale;
      // Tested before converting: a NaN or huge product has no integer value. Below 16001 the
      // rounded index is at most 16000 unless the product is past 16000.5.
      if (!(product <= 16000.5L)) return kEscapedExponent;
      const long k = std::lrint(product);  // nearest, halves to even (default rounding mode)
      const float v = static_cast<float>(static_cast<long double>(table[k]) * inv_ln2);
      sum = static_cast<float>(static_cast<long double>(sum) + static_cast<long double>(v));
      avg = static_cast<float>(static_cast<long double>(sum) / static_cast<long double>(n));
      x = x_next;
    }
  }
  return avg;
}
