// The monotonic clock that times the scan, so that its progress and estimate can be tested with
// a clock of the test's own.
#pragma once

#include <chrono>

namespace platform {

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  // Time since an arbitrary fixed point; never goes back.
  virtual std::chrono::nanoseconds now() = 0;
};

// The clock in use: the system's steady clock unless a test has put another in its place.
MonotonicClock& monotonic_clock();
// Puts a clock in place (nullptr brings back the real one). Used by tests.
void set_monotonic_clock(MonotonicClock* replacement);

}  // namespace platform
