// Finishing an orbit that has come round to a value it had before.
//
// The state of an orbit at the start of a pass over the sequence is its single x alone: the
// pass's rates, derivatives and table values follow from it. Once x at the start of a pass
// equals x at the start of an earlier one, every later pass repeats the same values, and what is
// left of the point is its running sum: one rounded addition per step, in the same order.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/fast/exact_arithmetic.h"
#include "engine/fast/fast_job.h"

namespace fast {

// Whether any point of the job has enough measured steps for a replay to pay; if not, the
// kernels need not look for cycles at all.
bool cycles_worth_watching(const FastJob& job);

// m * 4000 for a derivative m in the table, rounded to the nearest index, halves to even, as
// nearbyint does, without a call.
inline std::size_t table_index(double scaled) {
  constexpr double kShift = 0x1.8p52;
  return static_cast<std::size_t>((scaled + kShift) - kShift);
}

// The table value of the measured step from x (a double holding a single) at rate r, as the
// literal engine takes it; nothing when the step ends the point or needs the literal engine (an
// inexact 1 - x, a derivative of 0 or one past the table).
inline std::optional<float> step_table_value(const FastJob& job, double r, double x) {
  if (!one_minus_is_exact(x)) return std::nullopt;
  const double m = std::fabs(exact_derivative(r, x));
  const double scaled = m * 4000.0;  // exact
  if (m == 0.0 || !(scaled <= 16000.5)) return std::nullopt;
  return job.log2_table[table_index(scaled)];
}

// x (a double holding a single) is the orbit of the point (a, b) at the start of pass `pass`,
// counted from the first warm-up pass, and it was the orbit at the start of a pass at most
// `period_bound` passes before. sum is the point's running sum at that pass (+0 in the
// warm-up). Returns the point's exponent, bit for bit the literal engine's, or nothing when the
// cycle is too long for its replay to pay or holds a step that ends the point or needs the
// literal engine (a derivative of 0, one past the table, an inexact 1 - x): the kernel then
// follows the orbit on as before. The point must have passes left to go.
std::optional<float> exponent_from_cycle(const FastJob& job, double a, double b, double x,
                                         std::uint64_t pass, float sum, std::uint64_t period_bound);

}  // namespace fast
