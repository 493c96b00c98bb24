// The monotonic clock that times the scan, its autosave, its progress and the export's, handed to
// each so that a test can give them a clock of its own.
#pragma once

#include <chrono>

namespace platform {

class StoppedTime;

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  // Time since an arbitrary fixed point; never goes back.
  virtual std::chrono::nanoseconds now() = 0;
};

// The system's steady clock.
MonotonicClock& steady_clock();

// The time the process has run: a clock less the time it spent stopped, as `stops` counts it
// on that clock. Each reading tells `stops` that the process runs. For one thread at a time.
class RunClock : public MonotonicClock {
 public:
  RunClock(MonotonicClock& base, StoppedTime& stops) : base_(base), stops_(stops) {}
  std::chrono::nanoseconds now() override;

 private:
  MonotonicClock& base_;
  StoppedTime& stops_;
  std::chrono::nanoseconds latest_{std::chrono::nanoseconds::min()};
};

// The steady clock less the stops the signal handlers saw (process_stopped_time), for the
// program's main thread: how long a scan or an export has run.
MonotonicClock& run_clock();

}  // namespace platform
