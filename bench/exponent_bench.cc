// Nanoseconds per orbit step on the sample job's points: the literal engine, and the fast
// engine on one thread and on all of them. items_per_second counts orbit steps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/row_computer.h"
#include "engine/fast/thread_count.h"
#include "engine/scan_geometry.h"
#include "sample_job.h"
#include "support/prepared_engine.h"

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
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(bench::kSampleStepsPerPoint));
}
BENCHMARK(literal_engine)->Unit(benchmark::kMicrosecond);

// The fast engine's points: 120 rows spread over the picture, enough pieces of work for every
// thread.
struct FastPoints {
  FastPoints() {
    job = bench::sample_fast_job();
    bench::sample_points(120, a, b);
    out.resize(a.size());
  }
  std::int64_t steps(benchmark::IterationCount iterations) const {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(iterations) * a.size() *
                                     bench::kSampleStepsPerPoint);
  }
  fast::FastJob job;
  std::vector<float> a, b, out;
};

void fast_engine(benchmark::State& state) {
  FastPoints p;
  for (auto _ : state) {
    fast::fast_exponents(p.job, p.a.data(), p.b.data(), p.a.size(), p.out.data());
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetItemsProcessed(p.steps(state.iterations()));
}
BENCHMARK(fast_engine)->Name("fast_engine/threads:1")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same points on every core, handed out as the scan hands out its work: in pieces of a
// quarter row to whichever thread is free, the calling thread among them. A thread that loses
// its core to other work for a moment then holds up no other.
class PieceTeam {
 public:
  PieceTeam(unsigned threads, const fast::FastJob& job, const std::vector<float>& a,
            const std::vector<float>& b, std::vector<float>& out)
      : job_(job), a_(a), b_(b), out_(out) {
    for (unsigned t = 1; t < threads; ++t) helpers_.emplace_back([this] { help(); });
  }
  ~PieceTeam() {
    quitting_.store(true);
    round_.fetch_add(1);
    for (auto& helper : helpers_) helper.join();
  }
  // All points once, by all threads.
  void run() {
    next_.store(0);
    busy_.store(static_cast<unsigned>(helpers_.size()));
    round_.fetch_add(1);
    compute_pieces();
    while (busy_.load() != 0) pause();
  }

 private:
  static constexpr std::size_t kPiece = kPictureWidth / 4;

  void compute_pieces() {
    for (std::size_t first = next_.fetch_add(kPiece); first < a_.size();
         first = next_.fetch_add(kPiece)) {
      const std::size_t count = std::min(kPiece, a_.size() - first);
      fast::fast_exponents(job_, a_.data() + first, b_.data() + first, count, out_.data() + first);
    }
  }
  // Between rounds the threads spin rather than sleep: waking them would be timed too.
  void help() {
    for (unsigned seen = 0;;) {
      while (round_.load() == seen) pause();
      seen = round_.load();
      if (quitting_.load()) return;
      compute_pieces();
      busy_.fetch_sub(1);
    }
  }
  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  const fast::FastJob& job_;
  const std::vector<float>& a_;
  const std::vector<float>& b_;
  std::vector<float>& out_;
  std::vector<std::thread> helpers_;
  std::atomic<unsigned> round_{0};
  std::atomic<std::size_t> next_{0};
  std::atomic<unsigned> busy_{0};
  std::atomic<bool> quitting_{false};
};

void fast_engine_all_threads(benchmark::State& state) {
  FastPoints p;
  PieceTeam team(fast::worker_thread_count(), p.job, p.a, p.b, p.out);
  for (auto _ : state) {
    team.run();
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetItemsProcessed(p.steps(state.iterations()));
}
BENCHMARK(fast_engine_all_threads)
    ->Name("fast_engine/threads:" + std::to_string(fast::worker_thread_count()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole sample picture as the scan gets it: the worker threads of the row computer on every
// core, the calling thread taking each pixel's exponent in scan order.
void picture_rows(benchmark::State& state) {
  const fast::FastJob job = bench::sample_fast_job();
  const ScanSteps steps = scan_steps(bench::sample_params());
  fast::RowComputer rows(fast::worker_thread_count());
  float total = 0;
  for (auto _ : state) {
    rows.start(job, steps, 0, 0);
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
