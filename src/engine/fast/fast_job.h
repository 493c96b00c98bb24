// What the fast kernels read for one scan: the settings of the literal engine in a flat form,
// and the table of base-2 logarithms v = S(entry k * inv_ln2), made once instead of per step.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/exponent.h"
#include "engine/log_table.h"

namespace fast {

// The base-2 table has two entries more. A NaN at kPastTableIndex: the vector kernels clamp every
// index to it, and a sum that reads it shows that its orbit left the table. Then a -0 at
// kNoValueIndex, for a lookup that must leave a sum as it is.
inline constexpr std::uint32_t kPastTableIndex = kLogTableEntries;
inline constexpr std::uint32_t kNoValueIndex = kLogTableEntries + 1;
inline constexpr std::size_t kPaddedTableEntries = kLogTableEntries + 2;

struct FastJob {
  bool use_a[kMaxSequenzChars + 1] = {};  // positions 1 to seq_length
  unsigned seq_length = 0;
  unsigned warmup_passes = 0;
  unsigned iterations = 0;
  float x0 = 0;
  float zero_derivative_value = 0;
  float measured_steps = 0;  // iterations * seq_length, exact as a single
  bool uses_a = false;
  bool uses_b = false;
  // False when the kernels have nothing to offer (no measured step, a start value that is not
  // a number): every point then goes to the literal engine.
  bool fast = false;
  std::vector<float> log2_table;  // kLogTableEntries values, then a NaN and a -0
  // What the literal engine reads for the points the kernels leave to it.
  ExponentSettings literal_settings;
  const LogTable* literal_table = nullptr;
  // Raised by whoever runs the job to end it early: the kernels look at it between runs of
  // steps and return with their results unfinished, which fast_exponents then drops. Null: the
  // job always runs to its end.
  const std::atomic<bool>* stop = nullptr;
};

inline bool stop_requested(const FastJob& job) {
  return job.stop != nullptr && job.stop->load(std::memory_order_relaxed);
}

// The job keeps a pointer to the table, which must outlive it.
FastJob make_fast_job(const ExponentSettings& settings, const LogTable& table);

// Whether the kernels can take the point; otherwise it goes to the literal engine.
bool point_is_fast(const FastJob& job, float a, float b);

}  // namespace fast
