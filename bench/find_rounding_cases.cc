// Searches for orbit inputs on which the double-precision shortcut, without its halfway
// correction, would differ from the extended-precision evaluation, and prints them as table
// rows for tests/engine/fast_correction_paths_test.cc.
//
//   step:       S((a * x) * (1 - x)) halfway between singles in double, with a residual past half
//               a 64-bit unit: seen on the first warm-up step of sequence "A" from x0 = x.
//   derivative: S(a - (2 * a) * x) likewise; x must be small for the residual to reach that far.
//               It is seen on the first measured step of "AB" from x0 = x when a and b make
//               x -> y -> x an exact cycle of the single-precision map, so the warm-up keeps x.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/fast/exact_arithmetic.h"
#include "engine/single_rounding.h"

namespace {

float literal_step(float r, float x) {
  const long double rl = r;
  const long double xl = x;
  return static_cast<float>((rl * xl) * (1.0L - xl));
}

float literal_derivative(float r, float x) {
  const long double rl = r;
  return static_cast<float>(rl - (2.0L * rl) * static_cast<long double>(x));
}

bool residual_moves_it(double hi, double lo) {
  int exponent = 0;
  std::frexp(hi, &exponent);
  return std::fabs(lo) > std::ldexp(1.0, exponent - 65);
}

void find_step_cases(std::mt19937_64& rng, int wanted) {
  // Chaotic rates, so that a step one unit off changes the whole orbit after it.
  std::uniform_real_distribution<float> rate(3.9f, 4.0f);
  std::uniform_real_distribution<float> start(0.01f, 0.99f);
  for (int found = 0; found < wanted;) {
    const float a = rate(rng);
    const float x = start(rng);
    const double p = double{a} * x;
    const double q = 1.0 - x;
    const double hi = p * q;
    if (!lies_halfway_between_singles(hi)) continue;
    const double lo = std::fma(p, q, -hi);
    if (lo == 0.0 || !residual_moves_it(hi, lo)) continue;
    if (literal_step(a, x) == static_cast<float>(hi)) continue;  // would not show the fault
    std::printf("step: a = %a, x0 = %a\n", a, x);
    std::fflush(stdout);
    ++found;
  }
}

// b with (b * y) * (1 - y) rounding to x exactly, if one lies near x / (y (1 - y)).
bool closing_rate(float x, float y, float& b) {
  const float guess = static_cast<float>(double{x} / (double{y} * (1.0 - y)));
  for (int offset = -4; offset <= 4; ++offset) {
    float candidate = guess;
    for (int i = 0; i < std::abs(offset); ++i) {
      candidate = std::nextafter(candidate, offset > 0 ? 8.0f : 0.0f);
    }
    if (literal_step(candidate, y) == x && fast::rate_is_fast(candidate)) {
      b = candidate;
      return true;
    }
  }
  return false;
}

void find_derivative_cases(std::mt19937_64& rng, int wanted) {
  std::uniform_real_distribution<float> rate(1.0f, 4.0f);
  std::uniform_real_distribution<float> exponent(-24.0f, -17.0f);
  for (int found = 0; found < wanted;) {
    const float a = rate(rng);
    const float x = static_cast<float>(std::exp2(exponent(rng)));
    const double t = 2.0 * a * x;
    const double hi = a - t;
    if (!lies_halfway_between_singles(hi)) continue;
    const double lo = fast::two_sum_error(a, -t, hi);
    if (lo == 0.0 || !residual_moves_it(hi, lo)) continue;
    if (literal_derivative(a, x) == static_cast<float>(hi)) continue;
    const float y = literal_step(a, x);
    float b = 0;
    if (!closing_rate(x, y, b)) continue;
    std::printf("derivative: a = %a, b = %a, x0 = %a\n", a, b, x);
    ++found;
  }
}

}  // namespace

int main() {
  std::mt19937_64 rng(20240611);
  find_step_cases(rng, 3);
  find_derivative_cases(rng, 3);
  return 0;
}
