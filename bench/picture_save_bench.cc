// The picture file of the sample job: the screen read back pixel by pixel, run-length encoded
// and written (and synced) to a file in the temporary directory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/scan_geometry.h"
#include "pcx/pcx.h"
#include "sample_job.h"
#include "vesa/vesa.h"

namespace {

void save_sample_picture(benchmark::State& state) {
  if (!vesa_init(kMode640x480TrueColour)) {
    state.SkipWithError("no display mode");
    return;
  }
  bench::draw_sample_picture();
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/picture_save_bench.pcx";
  for (auto _ : state) {
    const auto failure = pcx_save(0, 0, kPictureWidth - 1, kPictureHeight - 1, path);
    if (failure) state.SkipWithError(failure->to_text().c_str());
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * std::int64_t{kPictureWidth} * kPictureHeight);
}
BENCHMARK(save_sample_picture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
