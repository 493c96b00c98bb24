// Nanoseconds per orbit step on the sample job's points: the literal engine, the fast engine on
// one thread and on all of them, and the measured step of each vector kernel this machine runs.
// items_per_second counts orbit steps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/path_counters.h"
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

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The core's clock in GHz, from a chain of dependent additions, one a cycle; 0 where that is
// not written for the processor.
double core_ghz() {
#if defined(__x86_64__)
  constexpr std::uint64_t kRounds = 20'000'000;
  double fastest = 0;
  for (int repeat = 0; repeat < 3; ++repeat) {
    std::uint64_t v = 0;
    const Clock::time_point start = Clock::now();
    for (std::uint64_t i = 0; i < kRounds; ++i) {
      asm volatile(
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
          : "+r"(v));
    }
    fastest = std::max(fastest, 10.0 * kRounds / seconds_since(start) / 1e9);
  }
  return fastest;
#else
  return 0;
#endif
}

// The measured step of one kernel on one thread: the sample points at two numbers of
// iterations, both too few for the kernels to look for cycles (under 4096 measured steps a
// point), so that every measured step is stepped. The difference of the two times over the
// difference of their steps is what a measured lane-step costs, the warm-up and the work per
// point and per call aside (ns_per_step, and cycles_per_step at the clock core_ghz finds).
// The time shown is the longer job's.
constexpr std::uint16_t kShortIterations = 100;
constexpr std::uint16_t kLongIterations = 2000;

fast::FastJob sample_job_with(std::uint16_t iterations) {
  FractalParams params = bench::sample_params();
  params.iterations = iterations;
  return fast::make_fast_job(exponent_settings_for(params), bench::sample_log_table());
}

void kernel_step(benchmark::State& state, std::int64_t target) {
  static const double ghz = core_ghz();
  fast::select_kernel_target(target);
  const fast::FastJob short_job = sample_job_with(kShortIterations);
  const fast::FastJob long_job = sample_job_with(kLongIterations);
  std::vector<float> a, b;
  bench::sample_points(8, a, b);
  std::vector<float> exponents(a.size());
  std::vector<std::uint8_t> needs_literal(a.size());
  double extra_seconds = 0;
  fast::reset_path_counts();
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    fast::run_orbit_kernel(short_job, a.data(), b.data(), a.size(), exponents.data(),
                           needs_literal.data());
    const double short_seconds = seconds_since(start);
    start = Clock::now();
    fast::run_orbit_kernel(long_job, a.data(), b.data(), a.size(), exponents.data(),
                           needs_literal.data());
    const double long_seconds = seconds_since(start);
    benchmark::DoNotOptimize(exponents.data());
    state.SetIterationTime(long_seconds);
    extra_seconds += long_seconds - short_seconds;
  }
  if (fast::last_kernel_target_run() != target) state.SkipWithError("another kernel ran");
  fast::select_kernel_target(fast::kBestKernel);
  const double extra_steps = static_cast<double>(state.iterations()) *
                             static_cast<double>(a.size()) *
                             (long_job.measured_steps - short_job.measured_steps);
  const double ns = extra_seconds * 1e9 / extra_steps;
  state.counters["ns_per_step"] = ns;
  state.counters["cycles_per_step"] = ns * ghz;
  state.counters["core_GHz"] = ghz;
  // Runs redone on the careful path, per million lane-steps of both jobs: the figure above is
  // the fast path's when these are rare.
  const auto steps_of = [&](const fast::FastJob& job) {
    return static_cast<double>(a.size()) *
           (job.measured_steps + static_cast<float>(job.warmup_passes * job.seq_length));
  };
  state.counters["redone_per_M_steps"] =
      static_cast<double>(fast::path_count(fast::PathCounter::kRunRedone)) * 1e6 /
      (static_cast<double>(state.iterations()) * (steps_of(short_job) + steps_of(long_job)));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const fast::KernelTarget& target : fast::runnable_kernel_targets()) {
    benchmark::RegisterBenchmark(("kernel_step/" + target.name).c_str(), kernel_step, target.id)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
