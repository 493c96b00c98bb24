// The fast engine over any parameter file the reader accepts: sample pixels of the job's
// picture, through the worker threads and through fast_exponents directly, on a kernel the input
// picks, must equal the literal engine's exponents bit for bit (a NaN equals the same NaN).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/row_computer.h"
#include "engine/log_table.h"
#include "engine/scan_geometry.h"
#include "fuzz_check.h"
#include "param_file/param_file.h"
#include "support/memory_file_system.h"
#include "support/prepared_engine.h"

namespace {

// Measured steps per point at most. The warm-up alone is some 500 steps, and the literal engine,
// built without optimisation under the sanitizers and the coverage hooks, takes most of a
// microsecond a step; more measured steps would only make each input slower, not reach other
// paths (the unit tests scan the longest jobs). A longer job keeps its sequence and gets its
// iterations modulo a small number, so that 0 stays reachable.
constexpr unsigned kMostMeasuredSteps = 64;
// One input in eight keeps a job long enough for the kernels to finish points on the cycles
// their orbits reach (4096 measured steps and more): between 4096 and 8192 measured steps,
// checked on the directly computed points only.
constexpr unsigned kLongJobSteps = 4096;
// Pixels at the end of a row handed over by the worker threads, at most.
constexpr std::uint16_t kRowSamplePixels = 24;
// Points of a row and of a column given to fast_exponents directly.
constexpr std::size_t kSpreadPoints = 4;

// Built once for every input: libFuzzer's entry point carries no context, and the table costs
// more to build than an input to check.
const LogTable& log_table() {
  static LogTable* table = [] {
    auto* t = new LogTable;
    build_log_table(*t);
    return t;
  }();
  return *table;
}

// The worker threads, kept from one input to the next (libFuzzer's entry point carries no
// context); two or three of them.
fast::RowComputer& row_computer(std::uint64_t choice) {
  static fast::RowComputer two(2), three(3);
  return choice % 2 == 0 ? two : three;
}

std::uint64_t hash_of(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211u;
  return hash;
}

void check_equal_to_literal(float exponent, float a, float b) {
  FUZZ_CHECK(std::bit_cast<std::uint32_t>(exponent) ==
             std::bit_cast<std::uint32_t>(lyapunov_exponent(a, b)));
}

// Points of the record's row and column, any 16-bit position (the rates of a column past the
// picture are rates too), and of a few other rows and columns the input picks.
void check_direct(const FractalParams& params, const fast::FastJob& job, const ScanSteps& steps,
                  std::uint64_t choice) {
  std::vector<std::uint16_t> columns = {0, 639, params.cur_x,
                                        static_cast<std::uint16_t>(params.cur_x + 1)};
  std::vector<std::uint16_t> rows = {0, 479, params.cur_y,
                                     static_cast<std::uint16_t>(params.cur_y + 1)};
  for (std::size_t i = 0; i < kSpreadPoints; ++i) {
    columns.push_back(static_cast<std::uint16_t>((choice >> (2 * i)) % kPictureWidth));
    rows.push_back(static_cast<std::uint16_t>((choice >> (3 * i)) % kPictureHeight));
  }
  std::vector<float> a, b;
  for (const std::uint16_t x : columns) {
    a.push_back(column_rate(steps, x));
    b.push_back(row_rate(steps, params.cur_y));
  }
  for (const std::uint16_t y : rows) {
    a.push_back(column_rate(steps, params.cur_x));
    b.push_back(row_rate(steps, y));
  }
  std::vector<float> exponents(a.size());
  FUZZ_CHECK(fast::fast_exponents(job, a.data(), b.data(), a.size(), exponents.data()));
  for (std::size_t i = 0; i < a.size(); ++i) check_equal_to_literal(exponents[i], a[i], b[i]);
}

// The first pixels of the scan through the worker threads, as render_picture asks for them,
// from near the end of a row so that the workers compute little beyond the pixels compared: from
// the record's position when it lies there, otherwise from a column the input picks, in the
// record's row or one the input picks. A position past a row's end is tried on the last row,
// where it leaves nothing to compute: the next row would cost 640 points of the literal engine.
void check_worker_threads(const FractalParams& params, const fast::FastJob& job,
                          const ScanSteps& steps, std::uint64_t choice) {
  std::uint16_t x = params.cur_x;
  std::uint16_t y = params.cur_y < kPictureHeight
                        ? params.cur_y
                        : static_cast<std::uint16_t>(choice % kPictureHeight);
  if (x >= kPictureWidth) {
    y = kPictureHeight - 1;
  } else if (x < kPictureWidth - kRowSamplePixels) {
    x = static_cast<std::uint16_t>(kPictureWidth - 1 - (choice >> 9) % kRowSamplePixels);
  }
  fast::RowComputer& rows = row_computer(choice >> 5);
  rows.start(job, steps, x, y);
  for (; x < kPictureWidth; ++x) {
    check_equal_to_literal(rows.exponent(x, y), column_rate(steps, x), row_rate(steps, y));
  }
  rows.stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FractalParams params;
  {
    testing_support::MemoryFileSystem files;
    files.add_file("JOB.dta", std::string(reinterpret_cast<const char*>(data), size));
    if (load_params("JOB.dta", params) != 0) return 0;
  }
  const std::uint64_t choice = hash_of(data, size);
  const std::size_t length = params.sequenz.size();
  const bool long_job =
      (choice >> 40) % 8 == 0 && length > 0 && params.iterations * length >= kLongJobSteps;
  if (long_job) {
    const auto shortest = static_cast<std::uint16_t>((kLongJobSteps + length - 1) / length);
    params.iterations = static_cast<std::uint16_t>(shortest + params.iterations % shortest);
  } else if (length > 0 && params.iterations * length > kMostMeasuredSteps) {
    params.iterations %= static_cast<std::uint16_t>(kMostMeasuredSteps / length + 1);
  }

  static const std::vector<fast::KernelTarget> targets = fast::runnable_kernel_targets();
  fast::select_kernel_target(targets[choice % targets.size()].id);

  // The literal engine, the reference, reads the settings and the table set up here; the fast
  // engine gets its own from the job.
  prepare_exponent_settings(params);
  use_log_table(&log_table());
  const fast::FastJob job = fast::make_fast_job(exponent_settings_for(params), log_table());
  const ScanSteps steps = scan_steps(params);
  check_direct(params, job, steps, choice >> 8);
  if (!long_job) check_worker_threads(params, job, steps, choice >> 16);
  return 0;
}
