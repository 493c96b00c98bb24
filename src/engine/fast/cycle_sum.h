// Adding the values of an orbit's cycle to its running sum: one rounding to single per value, as
// every step does, but many cycles at once wherever that gives the same single.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace fast {

// What add_cycle_values did, for tests and measurements.
struct CycleSumCounts {
  std::uint64_t batches = 0;         // runs of whole cycles added at once
  std::uint64_t cycles_at_once = 0;  // the cycles those runs took
  std::uint64_t ties = 0;            // walks that met a value halfway between two units
  std::uint64_t values_walked = 0;   // values added one at a time, in integers or in single
  std::uint64_t values_read = 0;     // partial sums read back to reach a binade's edge
};

// The sum after `steps` additions sum := S(sum + v), v running through values[phase],
// values[phase + 1], ... and round again from values[0]. length >= 1, phase < length. Once stop
// is raised the additions may end early, with a sum of no use.
float add_cycle_values(float sum, const float* values, std::size_t length, std::size_t phase,
                       std::uint64_t steps, CycleSumCounts* counts = nullptr,
                       const std::atomic<bool>* stop = nullptr);

}  // namespace fast
