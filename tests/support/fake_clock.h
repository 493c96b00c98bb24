// A clock for tests that stands still until the test moves it on.
#pragma once

#include <chrono>

#include "platform/os/clock.h"

namespace testing_support {

class FakeClock : public platform::MonotonicClock {
 public:
  std::chrono::nanoseconds now() override { return now_; }
  void advance(std::chrono::nanoseconds by) { now_ += by; }

 private:
  std::chrono::nanoseconds now_ = std::chrono::hours(1000);
};

}  // namespace testing_support
