#include "platform/os/clock.h"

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

}  // namespace platform
