// The monotonic clock that times the scan, its autosave, its progress and the export's, handed to
// each so that a test can give them a clock of its own.
#pragma once

#include <chrono>

namespace platform {

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  // Time since an arbitrary fixed point; never goes back.
  virtual std::chrono::nanoseconds now() = 0;
};

// The system's steady clock.
MonotonicClock& steady_clock();

}  // namespace platform
