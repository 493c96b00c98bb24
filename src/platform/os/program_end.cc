#include "platform/os/program_end.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/os/hook_list.h"

namespace platform {
namespace {

// Not a vector: hooks also run from signal handlers.
HookList<16> hooks;
std::atomic<bool> hooks_ran{false};

}  // namespace

void at_program_end(EndHook hook) { hooks.add(hook); }

void run_program_end_hooks() {
  if (hooks_ran.exchange(true)) return;
  hooks.run();
}

void end_program(int exit_code) {
  run_program_end_hooks();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(exit_code);
}

}  // namespace platform
