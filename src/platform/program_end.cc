#include "platform/program_end.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// A fixed array, not a vector: hooks also run from signal handlers.
constexpr int kMaxHooks = 16;
std::array<EndHook, kMaxHooks> hooks{};
std::atomic<int> hook_count{0};
std::atomic<bool> hooks_ran{false};

}  // namespace

void at_program_end(EndHook hook) {
  const int index = hook_count.load();
  if (index < kMaxHooks) {
    hooks[index] = hook;
    hook_count.store(index + 1);
  }
}

void run_program_end_hooks() {
  if (hooks_ran.exchange(true)) return;
  for (int i = hook_count.load() - 1; i >= 0; --i) hooks[i]();
}

void end_program(int exit_code) {
  run_program_end_hooks();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(exit_code);
}

}  // namespace platform
