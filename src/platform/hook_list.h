// A short list of hooks that signal handlers may run: a fixed array and lock-free counts, no
// allocation and no lock.
#pragma once

#include <array>
#include <atomic>

namespace platform {

using Hook = void (*)();

template <int kMaxHooks>
class HookList {
 public:
  // A hook beyond the last place is dropped: the lists are sized for the hooks there are.
  void add(Hook hook) {
    const int index = count_.load();
    if (index >= kMaxHooks) return;
    hooks_[index] = hook;
    count_.store(index + 1);
  }
  // Newest first, so that what was set up last is put back first.
  void run() const {
    for (int i = count_.load() - 1; i >= 0; --i) hooks_[i]();
  }

 private:
  std::array<Hook, kMaxHooks> hooks_{};
  std::atomic<int> count_{0};
};

}  // namespace platform
