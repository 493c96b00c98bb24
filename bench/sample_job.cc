/*
 * Turns one fixed set of parameters into what the benchmarks work on: settings and table for the
 * literal engine, a job for the fast one, a drawn picture, and lists of rates. All of it derives
 * from sample_params() and one shared log table.
 */
#include "sample_job.h"

#include "engine/exponent.h"
#include "engine/exponent_colour.h"
#include "engine/fast/row_computer.h"
#include "engine/fast/thread_count.h"
#include "engine/log_table.h"
#include "engine/scan_geometry.h"
#include "support/prepared_engine.h"
#include "support/sample_params.h"
#include "vesa/vesa.h"

namespace bench {

FractalParams sample_params() { return testing_support::sample_params(); }

const LogTable& sample_log_table() {
  // Filled on the first call, even if threads race for it, and not deleted, so the pointer given
  // to use_log_table stays valid.
  static const LogTable* table = [] {
    auto* filled = new LogTable;
    build_log_table(*filled);
    return filled;
  }();
  return *table;
}

void prepare_sample_job() {
  use_log_table(&sample_log_table());
  prepare_exponent_settings(sample_params());
}

fast::FastJob sample_fast_job() {
  return fast::make_fast_job(exponent_settings_for(sample_params()), sample_log_table());
}

void draw_sample_picture() {
  fast::RowComputer rows(fast::worker_thread_count());
  rows.start(sample_fast_job(), scan_steps(sample_params()), 0, 0);
  for (std::uint16_t y = 0; y < kPictureHeight; ++y) {
    for (std::uint16_t x = 0; x < kPictureWidth; ++x) {
      PixelColour colour;
      if (colour_of_exponent(rows.exponent(x, y), colour)) {
        vesa_put_pixel(x, y, colour.red, colour.green, colour.blue);
      }
    }
  }
}

void sample_points(unsigned rows, std::vector<float>& a, std::vector<float>& b) {
  const ScanSteps steps = scan_steps(sample_params());
  a.clear();
  b.clear();
  for (unsigned i = 0; i < rows; ++i) {
    // The middle row of each of `rows` equal bands: for 2 rows of 480, 480 / 4 = 120 and 3 * 480 /
    // 4 = 360.
    const auto y = static_cast<std::uint16_t>((2 * i + 1) * kPictureHeight / (2 * rows));
    for (std::uint16_t x = 0; x < kPictureWidth; ++x) {
      a.push_back(column_rate(steps, x));
      b.push_back(row_rate(steps, y));
    }
  }
}

}  // namespace bench
