#include "engine/fast/fast_exponent.h"

#include <cstdint>

#include "engine/exponent.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/path_counters.h"
#include "engine/fast/work_tally.h"

namespace fast {
namespace {

// Points per kernel call: a row at most. The more points a call has, the better the points still
// followed fill the kernels' groups once others have finished on their cycles; a stop ends a call
// within a run of steps whatever its size.
constexpr std::size_t kBatch = 640;

}  // namespace

bool fast_exponents(const FastJob& job, const float* a, const float* b, std::size_t count,
                    float* exponents) {
  std::uint8_t needs_literal[kBatch];
  const std::uint64_t literal_units =
      (std::uint64_t{job.warmup_passes} + job.iterations) * job.seq_length * kLiteralStepUnits;
  for (std::size_t start = 0; start < count; start += kBatch) {
    if (stop_requested(job)) return false;
    const std::size_t here = count - start < kBatch ? count - start : kBatch;
    run_orbit_kernel(job, a + start, b + start, here, exponents + start, needs_literal);
    for (std::size_t i = 0; i < here; ++i) {
      // A stopped kernel leaves points marked that it never looked at; and a literal point of a
      // long job takes milliseconds.
      if (stop_requested(job)) return false;
      if (!needs_literal[i]) continue;
      count_path(PathCounter::kLiteralPoint);
      add_work(literal_units);
      exponents[start + i] =
          literal_exponent(job.literal_settings, *job.literal_table, a[start + i], b[start + i]);
    }
  }
  return true;
}

}  // namespace fast
