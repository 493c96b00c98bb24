#include "platform/os/clock.h"

#include <algorithm>

#include "platform/os/stopped_time.h"

namespace platform {
namespace {

class SteadyClock : public MonotonicClock {
 public:
  std::chrono::nanoseconds now() override {
    return std::chrono::steady_clock::now().time_since_epoch();
  }
};

}  // namespace

MonotonicClock& steady_clock() {
  static SteadyClock clock;  // no state: every caller may share it
  return clock;
}

std::chrono::nanoseconds RunClock::now() {
  const std::chrono::nanoseconds time = base_.now();
  stops_.seen_running(time);
  // A continue counted between the two readings takes away a stop that began after `time`:
  // the run time then stays where it was, as it does while the process is stopped.
  latest_ = std::max(latest_, time - stops_.total());
  return latest_;
}

MonotonicClock& run_clock() {
  static RunClock clock(steady_clock(), process_stopped_time());
  return clock;
}

}  // namespace platform
