#include "platform/os/program_end.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/os/hook_list.h"

namespace platform {
namespace {

// At file scope because the fatal signals' handlers run the hooks (signals.cc), so both may be
// read in a handler: a fixed list and a lock-free flag, neither of which allocates.
HookList<16> hooks;
std::atomic<bool> hooks_ran{false};  // the hooks run once, whether a handler or exit runs them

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
