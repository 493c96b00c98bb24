// A long differential run of the fast engine against the literal one: random jobs and points
// until the literal engine has taken the given number of orbit steps (10^9 by default).
// Prints every mismatch; exits with 1 if there was one.
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/path_counters.h"
#include "engine/fast/thread_count.h"
#include "engine/log_table.h"
#include "support/prepared_engine.h"

namespace {

// Calls body(j) once for each j below count, in blocks of 64 claimed from a shared counter, and
// returns when all are done. Calls overlap in time and come in no fixed order, so a body may write
// only what belongs to its own j.
template <class Body>
void parallel_for(std::size_t count, unsigned threads, const Body& body) {
  std::vector<std::thread> pool;
  std::atomic<std::size_t> next{0};
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(64)) < count;) {
        for (std::size_t j = i; j < i + 64 && j < count; ++j) body(j);
      }
    });
  }
  for (auto& thread : pool) thread.join();
}

}  // namespace

int main(int argc, char** argv) {
  const double wanted_steps = argc > 1 ? std::atof(argv[1]) : 1e9;
  const unsigned threads = fast::worker_thread_count();
  static LogTable table;
  build_log_table(table);
  use_log_table(&table);

  // Only the main thread draws from this generator, so the same seed gives the same jobs and
  // points whatever the number of threads.
  std::mt19937_64 rng(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  auto pick = [&](unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); };

  double steps = 0;
  std::uint64_t points = 0, mismatches = 0;
  const auto start = std::chrono::steady_clock::now();
  while (steps < wanted_steps) {
    FractalParams params;
    const unsigned length = 1 + pick(20);
    for (unsigned i = 0; i < length; ++i) params.sequenz += "AB"[pick(2)];
    params.growth_rate = pick(10) == 0 ? uniform(-0.5f, 1.5f) : uniform(0.0f, 1.0f);
    // A job in four long enough for points to be finished on their cycles.
    params.iterations =
        static_cast<std::uint16_t>(pick(4) == 0 ? 4096 / length + 1 + pick(2000) : 1 + pick(400));
    // Must come before both engines run: lyapunov_exponent reads these settings, and the fast job
    // is built from the same ones on the next line.
    prepare_exponent_settings(params);
    const fast::FastJob job = fast::make_fast_job(current_exponent_settings(), table);

    const std::size_t count = 8192;
    std::vector<float> a(count), b(count), literal(count), fast_values(count);
    for (std::size_t i = 0; i < count; ++i) {
      // One point in 20 may lie outside the rates 0 to 4, where an orbit can leave the range 0 to
      // 1 and escape.
      const bool far = pick(20) == 0;
      a[i] = far ? uniform(-2.0f, 6.0f) : uniform(0.0f, 4.0f);
      b[i] = far ? uniform(-2.0f, 6.0f) : uniform(0.0f, 4.0f);
    }
    parallel_for(count, threads,
                 [&](std::size_t i) { literal[i] = lyapunov_exponent(a[i], b[i]); });
    // Slices of 256 points, 8192 / 256 = 32 of them. The count has to stay a multiple of 256, or
    // the points left over would keep their initial 0 and be compared all the same.
    parallel_for(count / 256, threads, [&](std::size_t s) {
      fast::fast_exponents(job, &a[s * 256], &b[s * 256], 256, &fast_values[s * 256]);
    });
    for (std::size_t i = 0; i < count; ++i) {
      // Compared as bits, since == would let 0 and -0 pass as equal and report a NaN as different
      // from itself.
      if (std::bit_cast<std::uint32_t>(literal[i]) !=
          std::bit_cast<std::uint32_t>(fast_values[i])) {
        ++mismatches;
        // %a prints floats in hexadecimal without rounding, so the failing point can be entered
        // again exactly.
        std::printf("MISMATCH sequenz %s x0 %a iterations %u a %a b %a: literal %a fast %a\n",
                    params.sequenz.c_str(), params.growth_rate, params.iterations, a[i], b[i],
                    literal[i], fast_values[i]);
      }
    }
    points += count;
    // The warm-up counts in whole passes: a budget of 500 steps at length 7 gives 71 * 7 = 497.
    // The total is tested only between jobs, so the run ends somewhat above the number asked for.
    steps += double(count) * (kWarmupBudget / length * length + params.iterations * length);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "soak: %.3g orbit steps, %llu points (%llu finished on their cycles), %llu mismatches, "
      "%.1f s on %u threads\n",
      steps, static_cast<unsigned long long>(points),
      static_cast<unsigned long long>(fast::path_count(fast::PathCounter::kCycleReplayed)),
      static_cast<unsigned long long>(mismatches), seconds, threads);
  return mismatches == 0 ? 0 : 1;
}
