/*
 * Keeps one process-wide atomic tally per PathCounter, so kernel threads can add without a lock.
 */
#include "engine/fast/path_counters.h"

#include <atomic>

namespace fast {
namespace {

std::atomic<std::uint64_t> counts[static_cast<std::size_t>(PathCounter::kCount)];

}  // namespace

void count_path(PathCounter counter, std::uint64_t times) {
  counts[static_cast<std::size_t>(counter)].fetch_add(times, std::memory_order_relaxed);
}

std::uint64_t path_count(PathCounter counter) {
  return counts[static_cast<std::size_t>(counter)].load(std::memory_order_relaxed);
}

void reset_path_counts() {
  // Cleared one by one: counts that other threads add meanwhile may survive or vanish.
  for (auto& count : counts) count.store(0, std::memory_order_relaxed);
}

}  // namespace fast
