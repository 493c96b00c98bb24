// One orbit at a time, with the exact double arithmetic of exact_arithmetic.h at every step.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/fast/cycle_replay.h"
#include "engine/fast/exact_arithmetic.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/work_tally.h"

namespace fast {
namespace {

enum class Outcome { kAverage, kZeroDerivative, kLiteral };

// Brent's way of seeing an orbit come round: x at each pass start against x at the latest
// power-of-two pass, so a cycle of p passes reached after t is seen within about
// 2 max(t, p) + p passes.
class CycleWatch {
 public:
  // Whether x at the start of `pass` repeats the remembered x; remembers it at powers of two.
  bool came_round(double x, std::uint64_t pass) {
    if (given_up_) return false;
    if (x == seen_x_) return true;
    if (pass == next_power_) {
      seen_x_ = x;
      seen_pass_ = pass;
      next_power_ *= 2;
    }
    return false;
  }
  std::uint64_t period_bound(std::uint64_t pass) const { return pass - seen_pass_; }
  void give_up() { given_up_ = true; }

 private:
  double seen_x_ = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t seen_pass_ = 0;
  std::uint64_t next_power_ = 1;
  bool given_up_ = false;
};

// Whether the orbit at x, at the start of `pass`, finished on its cycle: then exponent is set.
bool finished_on_cycle(const FastJob& job, float a, float b, double x, std::uint64_t pass,
                       float sum, CycleWatch& watch, float& exponent) {
  if (!watch.came_round(x, pass)) return false;
  const std::optional<float> replayed =
      exponent_from_cycle(job, a, b, x, pass, sum, watch.period_bound(pass));
  if (!replayed) {
    watch.give_up();
    return false;
  }
  count_path(PathCounter::kCycleReplayed);
  count_path(PathCounter::kCycleReplayedPasses, pass);
  exponent = *replayed;
  return true;
}

Outcome follow_orbit(const FastJob& job, float a, float b, float& exponent) {
  double x = job.x0;
  CycleWatch watch;
  if (!cycles_worth_watching(job)) watch.give_up();
  for (unsigned pass = 0; pass < job.warmup_passes; ++pass) {
    if (stop_requested(job)) return Outcome::kLiteral;
    if (finished_on_cycle(job, a, b, x, pass, 0.0f, watch, exponent)) return Outcome::kAverage;
    add_work(job.seq_length);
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
    if (finished_on_cycle(job, a, b, x, std::uint64_t{job.warmup_passes} + pass, sum, watch,
                          exponent)) {
      return Outcome::kAverage;
    }
    add_work(job.seq_length);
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
