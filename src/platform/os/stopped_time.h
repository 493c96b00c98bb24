// The time a process spent stopped (a suspend with SIGTSTP, or SIGSTOP) and not running, so that
// the time a scan or an export took can leave it out. The signal handlers write it, so it is
// lock-free atomics only, and every time is handed in, read from CLOCK_MONOTONIC by the
// handlers, so that a test can play the same events on a clock of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

class StoppedTime {
 public:
  // A suspend's handler, just before it lets the process stop.
  void suspend_begins(std::chrono::nanoseconds now);
  // The same handler once the process runs again (or was never stopped: see signals.cc).
  void suspend_ends(std::chrono::nanoseconds now);
  // SIGCONT. After a suspend that the handler saw begin, the stop is counted from its start;
  // after SIGSTOP, which no handler sees, from the latest time the process was seen running.
  void continued(std::chrono::nanoseconds now);
  // The process runs at this time: whoever reads the clock says so, often enough that a
  // SIGSTOP is counted from about when it came.
  void seen_running(std::chrono::nanoseconds now);
  // All the stops so far.
  std::chrono::nanoseconds total() const {
    return std::chrono::nanoseconds(total_ns_.load(std::memory_order_acquire));
  }

 private:
  static constexpr std::int64_t kNoSuspend = INT64_MIN;
  // Counts the time from the suspend's start to now, once, whoever comes first; false when
  // no suspend had begun.
  bool end_suspend(std::int64_t now_ns);
  void add(std::int64_t stopped_ns);

  std::atomic<std::int64_t> total_ns_{0};
  std::atomic<std::int64_t> suspend_began_ns_{kNoSuspend};
  std::atomic<std::int64_t> seen_running_ns_{kNoSuspend};
  static_assert(std::atomic<std::int64_t>::is_always_lock_free);
};

// What the process's signal handlers record (install_signal_handlers or
// install_suspend_handlers), against CLOCK_MONOTONIC, the clock of steady_clock().
StoppedTime& process_stopped_time();

}  // namespace platform
