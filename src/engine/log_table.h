// The table of natural logarithms that the exponent reads instead of computing one per step.
#pragma once

#include <cstddef>

inline constexpr std::size_t kLogTableEntries = 16001;
inline constexpr std::size_t kLogTableBytes = kLogTableEntries * sizeof(float);  // 64004

// Entry i is S(ln acc) of a single-precision accumulator that starts at log_step and grows by
// log_step per entry, so it drifts away from (i + 1) * 0.00025.
struct LogTable {
  float entry[kLogTableEntries];
};

inline constexpr float log_step = static_cast<float>(0.00025L);  // S(0.00025), 3983126Fh
inline constexpr float log_scale = 4000.0f;

void build_log_table(LogTable& table);
