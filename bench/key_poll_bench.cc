// How much of a scan goes to polling the keyboard: the real console's key test, on standard
// input redirected from an empty pipe, timed per call and over a whole scan of the sample job.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "engine/scan.h"
#include "engine/scan_geometry.h"
#include "platform/console/terminal_console.h"
#include "sample_job.h"
#include "vesa/vesa.h"

namespace {

struct EmptyPipe {
  EmptyPipe() {
    if (pipe(fds) != 0) std::perror("pipe");
  }
  ~EmptyPipe() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

// The key test the scan makes after every pixel.
void BM_KeyTestWithNoKeyWaiting(benchmark::State& state) {
  EmptyPipe input;
  platform::TerminalConsole console(input.fds[0], STDOUT_FILENO);
  for (auto _ : state) benchmark::DoNotOptimize(console.key_test());
}
BENCHMARK(BM_KeyTestWithNoKeyWaiting);

// A whole scan of the sample job on all threads, and then as many key tests as the scan made,
// timed on their own: their share of the scan's time. (Timing each key test inside the scan
// would cost more than the key test itself.)
void BM_ShareOfTheSampleScanSpentPolling(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  if (!vesa_init(kMode640x480TrueColour)) state.SkipWithError("no display mode");
  EmptyPipe input;
  platform::TerminalConsole console(input.fds[0], STDOUT_FILENO);
  platform::set_console(&console);
  double scan_seconds = 0, polling_seconds = 0;
  for (auto _ : state) {
    FractalParams params = bench::sample_params();
    const Clock::time_point start = Clock::now();
    render_picture(params, {.log_table = &bench::sample_log_table()});
    const Clock::time_point scanned = Clock::now();
    for (int pixel = 0; pixel < kPictureWidth * kPictureHeight; ++pixel)
      benchmark::DoNotOptimize(console.key_test());
    const Clock::time_point polled = Clock::now();
    scan_seconds += std::chrono::duration<double>(scanned - start).count();
    polling_seconds += std::chrono::duration<double>(polled - scanned).count();
  }
  platform::set_console(nullptr);
  state.counters["scan_ms"] = 1000.0 * scan_seconds / static_cast<double>(state.iterations());
  state.counters["polling_ms"] = 1000.0 * polling_seconds / static_cast<double>(state.iterations());
  state.counters["poll_share_percent"] = 100.0 * polling_seconds / scan_seconds;
}
BENCHMARK(BM_ShareOfTheSampleScanSpentPolling)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
