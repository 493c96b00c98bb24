/*
 * Settles the thread count afresh on each call, environment first and processors second, and keeps
 * either result between 1 and kMostThreads.
 */
#include "engine/fast/thread_count.h"

#include <sched.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace fast {
namespace {

// Beyond this, more threads only cost memory and start-up.
constexpr unsigned kMostThreads = 256;

unsigned cores_available() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // This fails where the kernel's CPU mask is larger than cpu_set_t, hence the fallback below.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

}  // namespace

unsigned worker_thread_count() {
  if (const char* text = std::getenv("LYAPUNOV_THREADS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Trailing text, as in 8x, discards the whole setting.
    if (*end == '\0' && value > 0) {
      // Compared before narrowing: with a 64-bit long, 4294967297 cast first would become 1.
      return value < static_cast<long>(kMostThreads) ? static_cast<unsigned>(value) : kMostThreads;
    }
  }
  const unsigned cores = cores_available();
  return cores < kMostThreads ? cores : kMostThreads;
}

}  // namespace fast
