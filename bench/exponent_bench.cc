// Nanoseconds per orbit step on the sample job's points: the literal engine, and the fast
// engine on one thread and on all of them. items_per_second counts orbit steps.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/row_computer.h"
#include "engine/fast/thread_count.h"
#include "engine/scan.h"
#include "sample_job.h"

namespace {

void literal_engine(benchmark::State& state) {
  bench::prepare_sample_job();
  std::vector<float> a, b;
  bench::sample_points(4, a, b);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lyapunov_exponent(a[i], b[i]));
    i = (i + 97) % a.size();
  }
  state.SetItemsProcessed(state.iterations() * bench::kSampleStepsPerPoint);
}
BENCHMARK(literal_engine)->Unit(benchmark::kMicrosecond);

// Every thread computes a whole set of rows; the figures add up over the threads.
void fast_engine(benchmark::State& state) {
  if (state.thread_index() == 0) bench::prepare_sample_job();
  static fast::FastJob job;
  if (state.thread_index() == 0) job = fast::make_fast_job(exponent_settings, *active_log_table);
  std::vector<float> a, b;
  bench::sample_points(8, a, b);
  std::vector<float> out(a.size());
  for (auto _ : state) {
    fast::fast_exponents(job, a.data(), b.data(), a.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * a.size() * bench::kSampleStepsPerPoint);
}
BENCHMARK(fast_engine)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1);
BENCHMARK(fast_engine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Threads(static_cast<int>(fast::worker_thread_count()));

// The whole sample picture as the scan gets it: the worker threads of the row computer on every
// core, the calling thread taking each pixel's exponent in scan order.
void picture_rows(benchmark::State& state) {
  bench::prepare_sample_job();
  const ScanSteps steps = scan_steps(bench::sample_params());
  fast::RowComputer rows(fast::worker_thread_count());
  float total = 0;
  for (auto _ : state) {
    rows.start(steps, 0, 0);
    for (std::uint16_t y = 0; y < kPictureHeight; ++y) {
      for (std::uint16_t x = 0; x < kPictureWidth; ++x) total += rows.exponent(x, y);
    }
    rows.stop();
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * std::int64_t{kPictureWidth} * kPictureHeight *
                          static_cast<std::int64_t>(bench::kSampleStepsPerPoint));
}
BENCHMARK(picture_rows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
