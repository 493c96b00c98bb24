/*
 * Flattens the literal engine's settings into a FastJob and tabulates the base-2 logarithms once;
 * point_is_fast then reads the flags set there to sort points between the kernels and the literal
 * engine.
 */
#include "engine/fast/fast_job.h"

#include <cmath>
#include <limits>

#include "engine/fast/exact_arithmetic.h"

namespace fast {

FastJob make_fast_job(const ExponentSettings& settings, const LogTable& table) {
  FastJob job;
  job.seq_length = settings.seq_length;
  for (unsigned j = 1; j <= job.seq_length; ++j) {
    job.use_a[j] = settings.use_a[j];
    (job.use_a[j] ? job.uses_a : job.uses_b) = true;
  }
  job.iterations = settings.iterations;
  job.x0 = settings.x0;
  job.zero_derivative_value = settings.zero_derivative_value;
  job.fast = job.seq_length > 0 && job.iterations > 0 && std::isfinite(job.x0);
  // Rounds down to whole passes; the guard keeps an empty sequence from dividing by zero.
  if (job.seq_length > 0) job.warmup_passes = kWarmupBudget / job.seq_length;
  job.measured_steps = static_cast<float>(job.iterations * job.seq_length);
  job.literal_settings = settings;
  job.literal_table = &table;

  // The same product the literal engine forms per step: two singles, exact in extended, then
  // rounded once.
  job.log2_table.assign(kPaddedTableEntries, std::numeric_limits<float>::quiet_NaN());
  job.log2_table[kNoValueIndex] = -0.0f;  // s + -0 is s for every s, +0 included
  const long double inv_ln2 = settings.inv_ln2;
  // Stops short of kPastTableIndex, where the NaN from the fill must stay.
  for (std::size_t k = 0; k < kLogTableEntries; ++k) {
    job.log2_table[k] = static_cast<float>(static_cast<long double>(table.entry[k]) * inv_ln2);
  }
  return job;
}

// A rate the sequence does not use goes unchecked: with only a in it, b may even be NaN.
bool point_is_fast(const FastJob& job, float a, float b) {
  return job.fast && (!job.uses_a || rate_is_fast(a)) && (!job.uses_b || rate_is_fast(b));
}

}  // namespace fast
