#include "platform/os/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/os/hook_list.h"
#include "platform/os/program_end.h"
#include "platform/os/stopped_time.h"

namespace platform {
namespace {

// Lock-free atomics only: all of these are touched from signal handlers.
enum StopState : int { kNoStop = 0, kStopWaiting = 1, kStopTaken = 2 };
std::atomic<int> stop_state{kNoStop};
std::atomic<bool> stops_accepted{false};
std::atomic<bool> stop_after_taken{false};
std::atomic<int> wake_read_fd{-1};
std::atomic<int> wake_write_fd{-1};
HookList<8> suspend_hooks;
std::atomic<unsigned> continues{0};
// Set from the SIGINT handler and by the terminal's byte 3.
std::atomic<bool> break_recorded{false};
// While the break is being acted on, output of "^C" and the discarding of keys must not start
// a second round.
std::atomic<bool> acting_on_break{false};

// Signals whose default action ends the process; the terminal is put back first.
constexpr int kFatalSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void end_by_default_action(int number) {
  run_program_end_hooks();
  // The signal is blocked while its handler runs; it is delivered again, now with the default
  // action, as soon as the handler returns (a fault re-runs the faulting instruction).
  signal(number, SIG_DFL);
  raise(number);
}

void on_break(int) {
  const int saved_errno = errno;
  record_break();
  errno = saved_errno;
}

void on_stop(int number) {
  const int saved_errno = errno;
  if (stops_accepted.load()) {
    record_stop_request();
  } else {
    end_by_default_action(number);
  }
  errno = saved_errno;
}

void on_fatal(int number) { end_by_default_action(number); }

enum class Restart { kNo, kYes };

void install(int number, void (*handler)(int), Restart restart = Restart::kNo) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART a blocking read returns with EINTR, so the recorded signal is acted on.
  action.sa_flags = restart == Restart::kYes ? SA_RESTART : 0;
  sigaction(number, &action, nullptr);
}

// CLOCK_MONOTONIC, the steady clock's own, read the async-signal-safe way.
std::chrono::nanoseconds monotonic_now() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void count_continue() {
  continues.fetch_add(1);
  wake_up_waiters();  // a console waiting for a key takes the terminal back at once
}

void on_suspend(int number) {
  const int saved_errno = errno;
  suspend_hooks.run();
  process_stopped_time().suspend_begins(monotonic_now());
  // Raised again with the default action, the signal stops the process as soon as it is let
  // through, here in the handler.
  install(number, SIG_DFL);
  raise(number);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, number);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  // Continued, or never stopped: the kernel drops the stop of a process group that no shell of
  // its session could continue. Either way the terminal is taken back as after a continue.
  install(number, on_suspend, Restart::kYes);
  process_stopped_time().suspend_ends(monotonic_now());
  count_continue();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  process_stopped_time().continued(monotonic_now());
  count_continue();
  errno = saved_errno;
}

}  // namespace

void install_signal_handlers() {
  prepare_wake_up_pipe();
  install(SIGINT, on_break);
  install(SIGTERM, on_stop);
  install(SIGHUP, on_stop);
  for (int number : kFatalSignals) install(number, on_fatal);
  // Output to a pipe whose reader has gone fails with EPIPE and is dropped; the job goes on.
  install(SIGPIPE, SIG_IGN);
  install_suspend_handlers();
}

void install_suspend_handlers() {
  // A stop and a continue are no reason for a file read or write to fail with EINTR.
  install(SIGTSTP, on_suspend, Restart::kYes);
  install(SIGCONT, on_continue, Restart::kYes);
}

void at_suspend(void (*hook)()) { suspend_hooks.add(hook); }

unsigned continue_count() { return continues.load(std::memory_order_relaxed); }

void accept_stop_requests() { stops_accepted.store(true); }

void record_stop_request() {
  int expected = kNoStop;
  if (stop_state.compare_exchange_strong(expected, kStopWaiting)) {
    wake_up_waiters();
  } else if (expected == kStopTaken) {
    stop_after_taken.store(true);
    wake_up_waiters();
  }
}

bool stop_key_waiting() { return stop_state.load(std::memory_order_relaxed) == kStopWaiting; }

bool take_stop_key() {
  int expected = kStopWaiting;
  return stop_state.compare_exchange_strong(expected, kStopTaken);
}

bool stop_request_untaken() { return stop_key_waiting() || stop_after_taken.load(); }

void prepare_wake_up_pipe() {
  if (wake_read_fd.load() >= 0) return;
  int ends[2];
  if (pipe(ends) != 0) return;
  for (int end : ends) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  wake_write_fd.store(ends[1]);
  wake_read_fd.store(ends[0]);
}

int wake_up_fd() { return wake_read_fd.load(); }

void wake_up_waiters() {
  const int fd = wake_write_fd.load();
  if (fd < 0) return;
  const char byte = 1;
  // A full pipe already wakes every waiter; the result does not matter.
  [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

void drain_wake_ups() {
  const int fd = wake_read_fd.load();
  if (fd < 0) return;
  char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

void record_break() {
  if (acting_on_break.load()) return;
  break_recorded.store(true);
  wake_up_waiters();
}

bool break_pending() { return break_recorded.load(std::memory_order_relaxed); }

bool take_break_to_act_on() {
  if (!break_recorded.load()) return false;
  if (acting_on_break.exchange(true)) return false;
  break_recorded.store(false);
  return true;
}

}  // namespace platform
