#include "engine/fast/cycle_replay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/fast/cycle_sum.h"
#include "engine/fast/exact_arithmetic.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/path_counters.h"
#include "engine/fast/work_tally.h"

namespace fast {
namespace {

// How many measured steps a cycle must have left per value for its replay to pay, and in all:
// recording a value costs about ten of the kernels' steps, and each binade the sum passes
// through walks a cycle or two. Measured on the heavy job: 4 loses a few per cent at 2000
// iterations, 16 and more give up the longest cycles at 20000, which then take a fifth longer.
constexpr std::uint64_t kReplayWorthSteps = 8;
constexpr std::uint64_t kShortestReplay = 4096;

// The table values of the passes from x until x comes back, at most period_bound passes and
// longest steps, into values (grown as needed); the count of values, or 0 when there is no
// cycle to replay.
std::size_t record_cycle(const FastJob& job, double a, double b, double x,
                         std::uint64_t period_bound, std::uint64_t longest,
                         std::vector<float>& values) {
  const unsigned length = job.seq_length;
  std::size_t count = 0;
  double y = x;
  for (std::uint64_t pass = 0; pass < period_bound; ++pass) {
    if (count + length > longest) return 0;
    if (values.size() < count + length) values.resize(std::max(2 * values.size(), count + length));
    add_work(std::uint64_t{length} * kRecordedValueUnits);
    float* const pass_values = values.data() + count;
    for (unsigned j = 1; j <= length; ++j) {
      const double r = job.use_a[j] ? a : b;
      // As step_table_value, in place: an optional through memory would lengthen every step.
      if (!one_minus_is_exact(y)) return 0;
      const double m = std::fabs(exact_derivative(r, y));
      const double scaled = m * 4000.0;  // exact
      if (m == 0.0 || !(scaled <= 16000.5)) return 0;
      pass_values[j - 1] = job.log2_table[table_index(scaled)];
      y = exact_logistic_step(r, y);
    }
    count += length;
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
  // Kept from one cycle to the next: a cycle may be as long as the job.
  thread_local std::vector<float> cycle;
  const std::size_t length = record_cycle(job, a, b, x, period_bound, worth, cycle);
  const float* values = cycle.data();
  if (length == 0) return std::nullopt;
  const std::uint64_t period = length / job.seq_length;  // passes
  // The pass of the cycle the first measured step belongs to: the rest of the warm-up only
  // moves the orbit round the cycle.
  const std::uint64_t phase = pass < warmup ? (warmup - pass) % period : 0;
  const std::uint64_t steps = measured_passes * steps_per_pass;
  CycleSumCounts counts;
  sum = add_cycle_values(sum, values, length, static_cast<std::size_t>(phase * steps_per_pass),
                         steps, &counts, job.stop);
  add_work((counts.values_walked + counts.values_read) * kAddedValueUnits);
  if (stop_requested(job)) return std::nullopt;
  const unsigned passes_per_run = std::max(1u, kStepsPerRun / job.seq_length);
  if (period > kRunStartsRemembered * passes_per_run) count_path(PathCounter::kLongCycleReplayed);
  return sum / job.measured_steps;
}

}  // namespace fast
