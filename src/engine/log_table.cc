#include "engine/log_table.h"

#include <cmath>

float log_step = 0;
float log_scale = 0;

void build_log_table(LogTable& table) {
  log_step = static_cast<float>(0.00025L);
  log_scale = 4000.0f;
  // The accumulator is summed in single precision on purpose: every entry belongs to the
  // drifted sum, never to (i + 1) * 0.00025 recomputed from i.
  float acc = log_step;
  for (std::size_t i = 0; i < kLogTableEntries; ++i) {
    table.entry[i] = static_cast<float>(std::log(static_cast<long double>(acc)));
    acc = static_cast<float>(static_cast<long double>(acc) + static_cast<long double>(log_step));
  }
}
