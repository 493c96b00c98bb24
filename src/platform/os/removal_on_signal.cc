#include "platform/os/removal_on_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// At file scope because the handler reads them, and it may run on any thread; written only
// with the signals blocked.
char removal_path[4096];
volatile sig_atomic_t removal_armed = 0;

// Only async-signal-safe calls: unlink, then the default action of the same signal.
void remove_and_end(int signal_number) {
  if (removal_armed) ::unlink(removal_path);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Whether the handler is in place is the system's to tell: nothing here keeps it.
bool handler_installed(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == remove_and_end;
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void remove_on_signal(const std::string& path) {
  const sigset_t set = ending_signals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &set, &previous);
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  action.sa_mask = set;
  for (const int signal_number : kEndingSignals) {
    if (!handler_installed(signal_number)) sigaction(signal_number, &action, nullptr);
  }
  const std::size_t length =
      path.size() < sizeof removal_path - 1 ? path.size() : sizeof removal_path - 1;
  std::memcpy(removal_path, path.data(), length);
  removal_path[length] = '\0';
  removal_armed = 1;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void forget_removal_on_signal() { removal_armed = 0; }

}  // namespace platform
