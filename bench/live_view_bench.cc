// The cost of the live view: its poll, which the key test makes after every pixel (with no view
// a test of a pointer, with a view and no frame due about one clock read), one terminal frame,
// and the terminal view's share of a whole scan.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/scan.h"
#include "platform/card/emulated_card.h"
#include "platform/console/console.h"
#include "platform/console/terminal_console.h"
#include "platform/view/live_view.h"
#include "platform/view/live_view_backend.h"
#include "sample_job.h"
#include "vesa/vesa.h"

namespace {

void BM_ClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_ClockRead);

// The view LYAPUNOV_DISPLAY asks for, as the program makes it at start-up.
platform::ViewChoice chosen_view() {
  std::string refusal;
  const std::optional<platform::ViewChoice> choice = platform::view_from_environment(refusal);
  if (!choice) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    std::abort();
  }
  return *choice;
}

void BM_PollWithoutView(benchmark::State& state) {
  setenv("LYAPUNOV_DISPLAY", "none", 1);
  platform::LiveView view(chosen_view());
  view.open();
  for (auto _ : state) view.poll();
}
BENCHMARK(BM_PollWithoutView);

// Standard output on a pseudo-terminal of the given size whose output a thread drains, for as
// long as the object lives.
class DrainedTerminal {
 public:
  DrainedTerminal(int columns, int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    drain_ = std::thread([this] {
      char buffer[65536];
      while (draining_) {
        pollfd readable{master_, POLLIN, 0};
        if (poll(&readable, 1, 20) > 0 && read(master_, buffer, sizeof buffer) <= 0) break;
      }
    });
    std::fflush(stdout);
    saved_stdout_ = dup(STDOUT_FILENO);
    dup2(slave_, STDOUT_FILENO);
  }
  ~DrainedTerminal() {
    if (saved_stdout_ < 0) return;
    std::fflush(stdout);
    dup2(saved_stdout_, STDOUT_FILENO);
    close(saved_stdout_);
    draining_ = false;
    drain_.join();
    close(slave_);
    close(master_);
  }
  bool ok() const { return saved_stdout_ >= 0; }

 private:
  int master_ = -1, slave_ = -1, saved_stdout_ = -1;
  std::atomic<bool> draining_{true};
  std::thread drain_;
};

void set_mode_112h() {
  platform::BiosRegisters registers;
  registers.ax = platform::kVbeSetMode;
  registers.bx = platform::kVbeMode640x480x24;
  platform::emulated_card().interrupt_10h(registers);
}

// The terminal view on a drained pseudo-terminal; frames are drawn at their own rate, so most
// polls find nothing due.
void BM_PollWithTerminalView(benchmark::State& state) {
  DrainedTerminal terminal(80, 24);
  if (!terminal.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  set_mode_112h();
  setenv("LYAPUNOV_DISPLAY", "terminal", 1);
  platform::LiveView view(chosen_view());
  view.open();
  std::uint8_t colour = 0;
  std::uint64_t polls = 0;
  for (auto _ : state) {
    // A pixel changes now and then, as during a scan.
    if ((++polls & 0xFFF) == 0) platform::emulated_card().write_byte(0xA000, 0, ++colour);
    view.poll();
  }
  view.close();
}
BENCHMARK(BM_PollWithTerminalView);

// A scan of the sample job with `iterations` on the card, the keyboard an empty pipe, and the
// view LYAPUNOV_DISPLAY asks for, showing the progress as the program does; its wall time in
// seconds.
double timed_sample_scan(std::uint16_t iterations) {
  int input[2];
  if (pipe(input) != 0) return 0;
  platform::TerminalConsole console(input[0], STDOUT_FILENO);
  platform::set_console(&console);
  platform::LiveView view(chosen_view());
  if (!vesa_init(kMode640x480TrueColour)) std::abort();
  view.open();
  FractalParams params = bench::sample_params();
  params.iterations = iterations;
  ScanOptions options;
  options.log_table = &bench::sample_log_table();
  options.hooks.progress = [&view](const ScanProgress& progress) {
    view.set_status(progress_text(progress));
  };
  const auto start = std::chrono::steady_clock::now();
  render_picture(params, options);
  const auto end = std::chrono::steady_clock::now();
  view.close();
  platform::set_console(nullptr);
  close(input[0]);
  close(input[1]);
  return std::chrono::duration<double>(end - start).count();
}

// One redraw of the finished sample picture at a terminal size (columns, rows): every cell's
// average taken afresh, as at every frame, and only changed lines written (here none). Its share
// is that of the main thread's time at the view's eight frames per second.
void BM_TerminalFrameOfTheSamplePicture(benchmark::State& state) {
  setenv("LYAPUNOV_DISPLAY", "none", 1);
  timed_sample_scan(400);
  const platform::EmulatedCard& card = platform::emulated_card();
  const platform::FrameImage image{card.memory(), card.memory_bytes(), card.bytes_per_line()};
  const platform::TerminalSize size{static_cast<int>(state.range(0)),
                                    static_cast<int>(state.range(1))};
  platform::TerminalPainter painter;
  benchmark::DoNotOptimize(painter.next_frame(image, size, "row 480 of 480"));
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(painter.next_frame(image, size, "row 480 of 480"));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double frame_seconds = seconds / static_cast<double>(state.iterations());
  state.counters["frame_ms"] = 1000.0 * frame_seconds;
  state.counters["share_at_8_per_second_percent"] = 100.0 * frame_seconds * 8;
}
BENCHMARK(BM_TerminalFrameOfTheSamplePicture)
    ->Args({80, 24})
    ->Args({200, 60})
    ->Args({640, 241})
    ->Unit(benchmark::kMillisecond);

// The sample job at 2000 iterations (about five times the sample's work), scanned in turn with
// no view and with the terminal view (80 x 24): the view's share of the scan's wall time, from
// the medians of the runs.
void BM_ShareOfTheScanSpentOnTheTerminalView(benchmark::State& state) {
  std::vector<double> without, with;
  for (auto _ : state) {
    setenv("LYAPUNOV_DISPLAY", "none", 1);
    without.push_back(timed_sample_scan(2000));
    DrainedTerminal terminal(80, 24);
    if (!terminal.ok()) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    setenv("LYAPUNOV_DISPLAY", "terminal", 1);
    with.push_back(timed_sample_scan(2000));
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  state.counters["scan_ms_without_view"] = 1000.0 * median(without);
  state.counters["scan_ms_with_terminal_view"] = 1000.0 * median(with);
  state.counters["view_share_percent"] = 100.0 * (median(with) - median(without)) / median(with);
}
BENCHMARK(BM_ShareOfTheScanSpentOnTheTerminalView)->Iterations(11)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
