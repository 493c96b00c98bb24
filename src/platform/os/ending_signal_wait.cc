/*
 * Blocks, awaits and names one fixed set of signals, built in one place so that what is blocked
 * and what sigwait takes stay the same.
 */
#include "platform/os/ending_signal_wait.h"

#include <signal.h>

namespace platform {
namespace {

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void hold_back_ending_signals() {
  const sigset_t set = ending_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int wait_for_ending_signal() {
  const sigset_t set = ending_signals();
  int signal_number = 0;
  // sigwait returns its error instead of setting errno; signal_number counts only after a 0.
  while (sigwait(&set, &signal_number) != 0) {
  }
  return signal_number;
}

const char* ending_signal_name(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "SIGHUP";
  }
}

}  // namespace platform
