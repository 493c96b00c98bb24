#include "engine/fast/cycle_replay.h"

#include <algorithm>
#include <cmath>

#include "engine/fast/cycle_sum.h"
#include "engine/fast/exact_arithmetic.h"
#include "engine/fast/work_tally.h"

namespace fast {
namespace {

// How many measured steps a cycle must have left per value for its replay to pay, and in all:
// while the sum is small, its binades hold few cycles each and the values are added one by one.
constexpr std::uint64_t kReplayWorthSteps = 64;
constexpr std::uint64_t kShortestReplay = 4096;

// The table values of the passes from x until x comes back, at most period_bound passes and
// longest steps; the count of values, or 0 when there is no cycle to replay.
std::size_t record_cycle(const FastJob& job, double a, double b, double x,
                         std::uint64_t period_bound, std::uint64_t longest, float* values) {
  const unsigned length = job.seq_length;
  std::size_t count = 0;
  double y = x;
  for (std::uint64_t pass = 0; pass < period_bound; ++pass) {
    if (count + length > longest) return 0;
    for (unsigned j = 1; j <= length; ++j) {
      const double r = job.use_a[j] ? a : b;
      const std::optional<float> value = step_table_value(job, r, y);
      add_work(kRecordedValueUnits);
      if (!value) return 0;
      values[count++] = *value;
      y = exact_logistic_step(r, y);
    }
    if (y == x) return count;
  }
  return 0;  // not reached for an x on a cycle of at most period_bound passes
}

}  // namespace

bool cycles_worth_watching(const FastJob& job) {
  return std::uint64_t{job.iterations} * job.seq_length >= kShortestReplay;
}

std::optional<float> exponent_from_cycle(const FastJob& job, double a, double b, double x,
                                         std::uint64_t pass, float sum,
                                         std::uint64_t period_bound) {
  const std::uint64_t warmup = job.warmup_passes;
  const std::uint64_t steps_per_pass = job.seq_length;
  const std::uint64_t measured_passes =
      pass < warmup ? job.iterations : warmup + job.iterations - pass;
  // Recording the cycle and adding it up cost a few careful steps per value and binade of the
  // sum; for a cycle not added up many times over, the kernels' own steps are cheaper.
  const std::uint64_t steps_left = measured_passes * steps_per_pass;
  if (steps_left < kShortestReplay) return std::nullopt;
  const std::uint64_t worth = steps_left / kReplayWorthSteps;
  float values[kLongestReplayedCycle];
  const std::size_t length = record_cycle(
      job, a, b, x, period_bound, std::min<std::uint64_t>(worth, kLongestReplayedCycle), values);
  if (length == 0) return std::nullopt;
  const std::uint64_t period = length / job.seq_length;  // passes
  // The pass of the cycle the first measured step belongs to: the rest of the warm-up only
  // moves the orbit round the cycle.
  const std::uint64_t phase = pass < warmup ? (warmup - pass) % period : 0;
  const std::uint64_t steps = measured_passes * steps_per_pass;
  CycleSumCounts counts;
  sum = add_cycle_values(sum, values, length, static_cast<std::size_t>(phase * steps_per_pass),
                         steps, &counts, job.stop);
  // Each look for whole cycles passes over the values once; the rest are added one by one.
  add_work(
      ((counts.batches + counts.looks_in_vain) * length + steps - counts.cycles_at_once * length) *
      kAddedValueUnits);
  if (stop_requested(job)) return std::nullopt;
  return sum / job.measured_steps;
}

}  // namespace fast
