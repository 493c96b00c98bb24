#include "platform/os/stopped_time.h"

namespace platform {
namespace {

// At file scope because the signal handlers, plain functions, reach it; constant-initialised,
// so that a handler never runs its construction.
constinit StoppedTime stopped;

}  // namespace

void StoppedTime::suspend_begins(std::chrono::nanoseconds now) {
  suspend_began_ns_.store(now.count(), std::memory_order_release);
}

void StoppedTime::suspend_ends(std::chrono::nanoseconds now) {
  end_suspend(now.count());
  seen_running(now);
}

void StoppedTime::continued(std::chrono::nanoseconds now) {
  if (!end_suspend(now.count())) {
    // A SIGCONT to a process that was not stopped takes away at most the time since the clock
    // was last read.
    const std::int64_t seen = seen_running_ns_.load(std::memory_order_acquire);
    if (seen != kNoSuspend && now.count() > seen) add(now.count() - seen);
  }
  seen_running(now);
}

void StoppedTime::seen_running(std::chrono::nanoseconds now) {
  seen_running_ns_.store(now.count(), std::memory_order_release);
}

bool StoppedTime::end_suspend(std::int64_t now_ns) {
  // The handler after its stop and the one of SIGCONT may run on two threads at once.
  const std::int64_t began = suspend_began_ns_.exchange(kNoSuspend, std::memory_order_acq_rel);
  if (began == kNoSuspend) return false;
  if (now_ns > began) add(now_ns - began);
  return true;
}

void StoppedTime::add(std::int64_t stopped_ns) {
  total_ns_.fetch_add(stopped_ns, std::memory_order_acq_rel);
}

StoppedTime& process_stopped_time() { return stopped; }

}  // namespace platform
