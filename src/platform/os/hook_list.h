// A short list of hooks that signal handlers may run: a fixed array and lock-free counts, no
// allocation and no lock.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace platform {

using Hook = void (*)();

template <std::size_t kMaxHooks>
class HookList {
 public:
  // A hook beyond the last place is dropped: the lists are sized for the hooks there are.
  void add(Hook hook) {
    const int index = count_.load();
    if (static_cast<std::size_t>(index) >= kMaxHooks) return;
    hooks_[static_cast<std::size_t>(index)] = hook;
    count_.store(index + 1);
  }
  // Newest first, so that what was set up last is put back first.
  void run() const {
    for (int i = count_.load() - 1; i >= 0; --i) hooks_[static_cast<std::size_t>(i)]();
  }

 private:
  std::array<Hook, kMaxHooks> hooks_{};
  std::atomic<int> count_{0};
};

}  // namespace platform
