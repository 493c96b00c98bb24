#include "platform/console.h"

#include <atomic>

#include "platform/exit_codes.h"
#include "platform/program_end.h"
#include "platform/signals.h"
#include "platform/terminal_console.h"

namespace platform {
namespace {

Console* replacement_console = nullptr;

// Set from the SIGINT handler and by the terminal's byte 3.
std::atomic<bool> break_recorded{false};
// While the break is being acted on, output of "^C" and the discarding of keys must not start
// a second round.
std::atomic<bool> acting_on_break{false};

// More than any keyboard buffer holds; only guards against a console that never runs dry.
constexpr int kMaxDiscardedKeys = 4096;

}  // namespace

Console& console() { return replacement_console ? *replacement_console : real_console(); }

void set_console(Console* replacement) { replacement_console = replacement; }

void record_break() {
  if (acting_on_break.load()) return;
  break_recorded.store(true);
  wake_up_waiters();
}

bool break_pending() { return break_recorded.load(std::memory_order_relaxed); }

void act_on_pending_break(Console& target) {
  if (!break_recorded.load()) return;
  if (acting_on_break.exchange(true)) return;
  break_recorded.store(false);
  for (int i = 0; i < kMaxDiscardedKeys && target.key_pressed(); ++i) target.read_key();
  target.write("^C\n");
  end_program(kExitBreak);
}

}  // namespace platform
