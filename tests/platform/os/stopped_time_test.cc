// The time a process spent stopped, as the signal handlers' events count it, and the run clock
// that leaves it out.
#include "platform/os/stopped_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/os/clock.h"
#include "support/fake_clock.h"

namespace {

using std::chrono::nanoseconds;

enum class Event { kSeenRunning, kSuspendBegins, kSuspendEnds, kContinued };

struct Step {
  Event event;
  long long at_ns;
};

void play(platform::StoppedTime& stopped, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const nanoseconds at(step.at_ns);
    switch (step.event) {
      case Event::kSeenRunning:
        stopped.seen_running(at);
        break;
      case Event::kSuspendBegins:
        stopped.suspend_begins(at);
        break;
      case Event::kSuspendEnds:
        stopped.suspend_ends(at);
        break;
      case Event::kContinued:
        stopped.continued(at);
        break;
    }
  }
}

TEST(StoppedTime, CountsEachStopOnceFromItsBestKnownStart) {
  using enum Event;
  const struct {
    const char* name;
    std::vector<Step> steps;
    long long stopped_ns;
  } cases[] = {
      {"nothing happened", {{kSeenRunning, 5}}, 0},
      // The SIGCONT handler comes first and counts the stop; the suspend's own end adds nothing.
      {"a suspend, continued", {{kSuspendBegins, 10}, {kContinued, 50}, {kSuspendEnds, 51}}, 40},
      // SIGCONT's handler on another thread after the suspend's end: only the moment between.
      {"a suspend, its end first",
       {{kSuspendBegins, 10}, {kSuspendEnds, 50}, {kContinued, 52}},
       42},
      // No shell could continue the process: it never stopped.
      {"a suspend that did not stop", {{kSuspendBegins, 10}, {kSuspendEnds, 10}}, 0},
      // SIGSTOP: no handler sees it come, the latest clock reading before it bounds it.
      {"SIGSTOP", {{kSeenRunning, 5}, {kSeenRunning, 20}, {kContinued, 100}}, 80},
      {"SIGSTOP before any reading", {{kContinued, 100}}, 0},
      {"two stops",
       {{kSuspendBegins, 10}, {kContinued, 30}, {kSeenRunning, 40}, {kContinued, 45}},
       25},
      // A second SIGCONT right after a continue takes nothing more.
      {"two continues at once", {{kSuspendBegins, 10}, {kContinued, 30}, {kContinued, 30}}, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::StoppedTime stopped;
    play(stopped, c.steps);
    EXPECT_EQ(stopped.total(), nanoseconds(c.stopped_ns));
  }
}

TEST(RunClock, LeavesOutTheStopsAndNeverGoesBack) {
  testing_support::FakeClock base;
  platform::StoppedTime stopped;
  platform::RunClock run(base, stopped);
  const nanoseconds start = run.now();
  base.advance(std::chrono::seconds(2));
  EXPECT_EQ(run.now() - start, std::chrono::seconds(2));

  // A suspend of an hour, continued.
  stopped.suspend_begins(base.now());
  base.advance(std::chrono::hours(1));
  stopped.continued(base.now());
  base.advance(std::chrono::seconds(1));
  EXPECT_EQ(run.now() - start, std::chrono::seconds(3));

  // SIGSTOP 5 s after the latest reading, for a minute: the 5 s go with the stop.
  base.advance(std::chrono::seconds(5));
  base.advance(std::chrono::minutes(1));
  stopped.continued(base.now());
  EXPECT_EQ(run.now() - start, std::chrono::seconds(3));
  base.advance(std::chrono::seconds(1));
  EXPECT_EQ(run.now() - start, std::chrono::seconds(4));

  // A continue counted between the base clock's reading and the stops' (a stop that began
  // after that reading) leaves the run time where it was instead of turning it back.
  stopped.suspend_begins(base.now() + std::chrono::seconds(1));
  stopped.suspend_ends(base.now() + std::chrono::seconds(11));
  EXPECT_EQ(run.now() - start, std::chrono::seconds(4));
  base.advance(std::chrono::seconds(12));
  EXPECT_EQ(run.now() - start, std::chrono::seconds(6));
}

}  // namespace
