#include "platform/os/removal_on_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// At file scope because the handler reads them, and it may run on any thread; written only
// with the signals blocked.
constexpr int kSlots = 2;
char removal_path[kSlots][4096];
volatile sig_atomic_t removal_armed[kSlots] = {};

int index_of(RemovalSlot slot) { return slot == RemovalSlot::kOutput ? 0 : 1; }

// Only async-signal-safe calls: unlink, then the default action of the same signal.
void remove_and_end(int signal_number) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (removal_armed[slot]) ::unlink(removal_path[slot]);
  }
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

void remove_on_signal(const std::string& path, RemovalSlot slot) {
  const int index = index_of(slot);
  const sigset_t set = ending_signals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &set, &previous);
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  action.sa_mask = set;
  for (const int signal_number : kEndingSignals) {
    if (!handler_installed(signal_number)) sigaction(signal_number, &action, nullptr);
  }
  char* const name = removal_path[index];
  const std::size_t length =
      path.size() < sizeof removal_path[index] - 1 ? path.size() : sizeof removal_path[index] - 1;
  std::memcpy(name, path.data(), length);
  name[length] = '\0';
  removal_armed[index] = 1;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void forget_removal_on_signal(RemovalSlot slot) { removal_armed[index_of(slot)] = 0; }

EndingSignalsBlocked::EndingSignalsBlocked() {
  const sigset_t set = ending_signals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace platform
