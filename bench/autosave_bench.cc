// One save during the scan of the sample job, as the scan makes it: the left column kept, both
// files staged, synced and renamed into the temporary directory. Its share of a long scan is
// its time over the interval between saves (30 s by default).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "job/autosave.h"
#include "job/autosave_setting.h"
#include "job_files/job_files.h"
#include "sample_job.h"
#include "vesa/vesa.h"

namespace {

// Every checkpoint finds the interval over.
class AlwaysDue : public platform::MonotonicClock {
 public:
  std::chrono::nanoseconds now() override { return now_ += std::chrono::seconds(1); }

 private:
  std::chrono::nanoseconds now_{};
};

void autosave_sample_job(benchmark::State& state) {
  if (!vesa_init(kMode640x480TrueColour)) {
    state.SkipWithError("no display mode");
    return;
  }
  bench::draw_sample_picture();
  const char* dir = std::getenv("TMPDIR");
  const JobFileNames names =
      job_file_names(std::string(dir != nullptr ? dir : "/tmp") + "/autosave_bench");
  FractalParams params = bench::sample_params();
  params.cur_y = 240;
  AlwaysDue clock;
  Autosave autosave(names, std::chrono::milliseconds(1), clock);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) autosave.checkpoint(params);
  const double ms_per_save =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  if (autosave.saves_done() != static_cast<int>(state.iterations())) {
    const auto& failure = autosave.failure();
    state.SkipWithError(("a save failed: " + (failure ? failure->to_text() : "")).c_str());
  }
  std::remove(names.parameter_file.c_str());
  std::remove(names.picture_file.c_str());
  state.counters["percent_of_30s_scan"] =
      100.0 * ms_per_save / static_cast<double>(kDefaultAutosaveMilliseconds);
}
BENCHMARK(autosave_sample_job)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
