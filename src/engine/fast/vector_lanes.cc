// The vector kernel's scalar bookkeeping; see vector_lanes.h.
#include "engine/fast/vector_lanes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/fast/exact_arithmetic.h"
#include "engine/fast/path_counters.h"

namespace fast {
namespace {

// Lanes that are not active are parked on the idle orbit.
void park_lane(const LaneView& v, std::size_t l) {
  v.x_next[l] = kIdleX;
  // Index 4000 is that of a derivative of magnitude 1, since 1 * 4000 = 4000. In warm-up there is
  // no index array to write to.
  if (v.index != nullptr) v.index[l] = 4000.0;
  v.rate_a[l] = v.rate_b[l] = kIdleRate;
  v.twice_a[l] = v.twice_b[l] = 2.0 * kIdleRate;
}

}  // namespace

// Every point starts as kLiteral, so one the loop below skips is already marked for handing over.
// The NaN anchor equals no x, so no cycle can be matched before a real anchor is set.
PointStates::PointStates(const FastJob& job, const float* rates_a, const float* rates_b,
                         std::size_t count)
    : a(rates_a),
      b(rates_b),
      x(count, static_cast<double>(job.x0)),
      sum(count, 0.0f),
      status(count, kLiteral),
      exponent(count, 0.0f),
      may_die_out(count, 0),
      given_up(count, 0),
      anchor_x(count, std::numeric_limits<double>::quiet_NaN()),
      anchor_pass(count, 0) {
  // With every rate at least 1 in magnitude, an orbit from such a start never comes within
  // 2^-29 of 0 except by landing on 0 itself, so 1 - x stays exact.
  const float start = std::fabs(job.x0);
  // Written as a negated range so that a NaN start also counts as one that may die out.
  const bool start_may_die_out = !(job.x0 == 0.0f || (start >= 0x1p-29f && start < kLargestFastX));
  for (std::size_t i = 0; i < count; ++i) {
    if (!point_is_fast(job, a[i], b[i])) {
      count_path(PathCounter::kRateNotFast);
      continue;
    }
    status[i] = kActive;
    // A rate of 0.5 at least halves an x between 0 and 1 on each step, so the orbit can shrink
    // towards 0. One such point makes its whole group run with the tiny-x checks.
    may_die_out[i] = start_may_die_out || (job.uses_a && std::fabs(a[i]) < 1.0f) ||
                     (job.uses_b && std::fabs(b[i]) < 1.0f);
  }
}

std::vector<std::uint32_t> PointStates::live() const {
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < status.size(); ++i) {
    if (status[i] == kActive) ids.push_back(static_cast<std::uint32_t>(i));
  }
  return ids;
}

void PointStates::finish(const FastJob& job, float* exponents, std::uint8_t* needs_literal) const {
  for (std::size_t i = 0; i < status.size(); ++i) {
    // Set for every point, while a literal point's exponent slot is left unwritten.
    needs_literal[i] = status[i] == kLiteral;
    // The quotient of two singles rounded once, as through 64 bits (64 >= 2 * 24 + 2).
    if (status[i] == kActive) exponents[i] = sum[i] / job.measured_steps;
    // These points stopped before the last pass, so their sum is incomplete and the stored
    // exponent is used.
    if (status[i] == kZero || status[i] == kReplayed) exponents[i] = exponent[i];
  }
}

void settle_lanes(const LaneView& v) {
  for (std::size_t l = 0; l < v.lanes; ++l) {
    if (!v.flagged[l]) continue;
    // A flagged lane that ended earlier skips the step and is only parked again below.
    if (v.status[l] == kActive) {
      if (!one_minus_is_exact(v.x[l])) {
        count_path(PathCounter::kInexactOneMinusX);
        v.status[l] = kLiteral;
      } else {
        v.x_next[l] = exact_logistic_step(v.rate[l], v.x[l]);
        if (v.index != nullptr) {
          const double d = exact_derivative(v.rate[l], v.x[l]);
          const double m = d < 0.0 ? -d : d;
          // Tested before the range, which 0 would pass and so get index 0. An x of exactly 0.5
          // ends here.
          if (m == 0.0) {
            count_path(PathCounter::kZeroDerivative);
            v.status[l] = kZero;
          } else if (!(m * 4000.0 <= 16000.5)) {
            count_path(PathCounter::kDerivativeOutsideTable);
            v.status[l] = kLiteral;
          } else {
            const double scaled = m * 4000.0;  // exact
            v.index[l] = std::nearbyint(scaled);
            // Only counted, the index stands: 2000.4998 is 0.4998 from 2000, beyond the limit of
            // about 0.4995, while 2000.4 is not.
            if (std::fabs(scaled - v.index[l]) > kClearOfHalfway) {
              count_path(PathCounter::kIndexNearHalfway);
            }
          }
        }
      }
    }
    // Comes last so that parking overwrites the x_next of a lane that ended in this very step.
    if (v.status[l] != kActive) park_lane(v, l);
  }
}

}  // namespace fast
