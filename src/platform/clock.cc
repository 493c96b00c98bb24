/*
 * Hands out one process-wide clock through a pointer that starts at the steady clock and can be
 * redirected.
 */
#include "platform/clock.h"

namespace platform {
namespace {

class SteadyClock : public MonotonicClock {
 public:
  std::chrono::nanoseconds now() override {
    return std::chrono::steady_clock::now().time_since_epoch();
  }
};

SteadyClock steady_clock;
MonotonicClock* clock_in_use = &steady_clock;

}  // namespace

MonotonicClock& monotonic_clock() { return *clock_in_use; }

// The replacement is borrowed, so it must outlive its use.
void set_monotonic_clock(MonotonicClock* replacement) {
  clock_in_use = replacement != nullptr ? replacement : &steady_clock;
}

}  // namespace platform
