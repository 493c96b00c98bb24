#include "engine/scan.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <optional>

#include "engine/exponent.h"
#include "engine/exponent_colour.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/row_computer.h"
#include "engine/fast/thread_count.h"
#include "engine/scan_geometry.h"
#include "engine/scan_progress.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/live_view.h"
#include "vesa/vesa.h"

namespace {

// Any waiting key ends the scan; all waiting codes are taken so none reaches later input.
bool key_ends_scan(platform::Console& console) {
  if (!console.key_test()) return false;
  do {
    console.read_key();
  } while (console.key_pressed());
  return true;
}

// While the scan waits long for a pixel: a key or a pointer request that the test after that
// pixel will find, so that the pixel is wanted at once and the workers need not finish theirs.
bool scan_is_about_to_end() {
  return platform::console().key_waiting_now() || platform::live_view_pointer_request_waiting();
}

// Where and when this run's scan began, for the elapsed time and the estimate.
struct ScanStart {
  std::uint32_t pixel = 0;
  std::chrono::nanoseconds time{};
};

// Progress for the live view: the row being computed, the share done and the time.
void report_progress(std::uint16_t row, const ScanStart& start) {
  const std::chrono::nanoseconds elapsed = platform::monotonic_clock().now() - start.time;
  platform::live_view_set_status(progress_text({row, start.pixel, elapsed}));
}

}  // namespace

void render_picture(FractalParams& params, const ScanOptions& options) {
  prepare_exponent_settings(params);
  const ScanSteps steps = scan_steps(params);
  platform::Console& console = platform::console();
  const ScanStart start{std::uint32_t{params.cur_y} * kPictureWidth + params.cur_x,
                        platform::monotonic_clock().now()};
  const PointExponent stand_in = options.stand_in;
  const ScanCheckpoint checkpoint = options.checkpoint;
  // Without a stand-in engine, worker threads compute the literal engine's exponents ahead of
  // the scan; a stand-in is asked pixel by pixel. Leaving this function stops the workers.
  std::optional<fast::RowComputer> rows;
  if (stand_in == nullptr && params.cur_y < kPictureHeight) {
    assert(options.log_table != nullptr);
    rows.emplace(options.threads != 0 ? options.threads : fast::worker_thread_count());
    rows->set_idle_work(options.idle_work);
    rows->set_wait_ender(&scan_is_about_to_end);
    rows->start(fast::make_fast_job(current_exponent_settings(), *options.log_table), steps,
                params.cur_x, params.cur_y);
  }
  unsigned pixels_to_checkpoint = kCheckpointPixels;
  while (params.cur_y < kPictureHeight) {
    report_progress(params.cur_y, start);
    const float b = row_rate(steps, params.cur_y);
    while (params.cur_x < kPictureWidth) {
      const float exponent = rows ? rows->exponent(params.cur_x, params.cur_y)
                                  : stand_in(column_rate(steps, params.cur_x), b);
      PixelColour colour;
      if (colour_of_exponent(exponent, colour)) {
        vesa_put_pixel(params.cur_x, params.cur_y, colour.red, colour.green, colour.blue);
      }
      // The position stays on the pixel just written, so a resumed scan writes it once more.
      // A pointer request (a view asked for with the mouse) ends the scan as a key does.
      if (key_ends_scan(console) || platform::live_view_pointer_request_waiting()) return;
      if (--pixels_to_checkpoint == 0) {
        pixels_to_checkpoint = kCheckpointPixels;
        if (checkpoint != nullptr) checkpoint(params);
      }
      ++params.cur_x;
    }
    params.cur_x = 0;
    ++params.cur_y;
  }
  report_progress(params.cur_y, start);
}
