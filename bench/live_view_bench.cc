// The cost of the live view's poll, which the key test makes after every pixel: with no view it
// is a test of a pointer, with a view and no frame due it should cost about one clock read.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/emulated_card.h"
#include "platform/live_view.h"
#include "platform/live_view_backend.h"

namespace {

void BM_ClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_ClockRead);

void BM_PollWithoutView(benchmark::State& state) {
  setenv("LYAPUNOV_DISPLAY", "none", 1);
  platform::live_view_forget_setting();
  platform::live_view_open();
  for (auto _ : state) platform::live_view_poll();
}
BENCHMARK(BM_PollWithoutView);

// The terminal view on a pseudo-terminal whose output a thread drains; frames are drawn at
// their own rate, so most polls find nothing due.
void BM_PollWithTerminalView(benchmark::State& state) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::atomic<bool> draining{true};
  std::thread drain([&] {
    char buffer[65536];
    while (draining) {
      pollfd readable{master, POLLIN, 0};
      if (poll(&readable, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    }
  });
  std::fflush(stdout);
  const int saved_stdout = dup(STDOUT_FILENO);
  dup2(slave, STDOUT_FILENO);

  platform::BiosRegisters registers;
  registers.ax = 0x4F02;
  registers.bx = 0x112;
  platform::emulated_card().interrupt_10h(registers);
  setenv("LYAPUNOV_DISPLAY", "terminal", 1);
  platform::live_view_forget_setting();
  platform::live_view_open();
  std::uint8_t colour = 0;
  std::uint64_t polls = 0;
  for (auto _ : state) {
    // A pixel changes now and then, as during a scan.
    if ((++polls & 0xFFF) == 0) platform::emulated_card().write_byte(0xA000, 0, ++colour);
    platform::live_view_poll();
  }
  platform::live_view_close();

  dup2(saved_stdout, STDOUT_FILENO);
  close(saved_stdout);
  draining = false;
  drain.join();
  close(slave);
  close(master);
}
BENCHMARK(BM_PollWithTerminalView);

}  // namespace

BENCHMARK_MAIN();
