#include "platform/console/console.h"

#include "platform/console/terminal_console.h"
#include "platform/os/exit_codes.h"
#include "platform/os/program_end.h"
#include "platform/os/signals.h"

namespace platform {
namespace {

// A test's console in place of the real one. File-scope because the process has one console,
// which everything that writes or reads keys reaches through console().
Console* replacement_console = nullptr;

// More than any keyboard buffer holds; only guards against a console that never runs dry.
constexpr int kMaxDiscardedKeys = 4096;

}  // namespace

Console& console() { return replacement_console ? *replacement_console : real_console(); }

void set_console(Console* replacement) { replacement_console = replacement; }

void act_on_pending_break(Console& target) {
  if (!take_break_to_act_on()) return;
  for (int i = 0; i < kMaxDiscardedKeys && target.key_pressed(); ++i) target.read_key();
  target.write("^C\n");
  end_program(kExitBreak);
}

}  // namespace platform
