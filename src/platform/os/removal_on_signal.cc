#include "platform/os/removal_on_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written only with the signals blocked; read by the handler, which may run on any thread.
char removal_path[4096];
volatile sig_atomic_t removal_armed = 0;
bool handlers_installed = false;

// Only async-signal-safe calls: unlink, then the default action of the same signal.
void remove_and_end(int signal_number) {
  if (removal_armed) ::unlink(removal_path);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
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
  if (!handlers_installed) {
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    sigemptyset(&action.sa_mask);
    action.sa_mask = set;
    for (const int signal_number : kEndingSignals) sigaction(signal_number, &action, nullptr);
    handlers_installed = true;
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
