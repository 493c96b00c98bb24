#include "engine/scan.h"

#include <cassert>
#include <chrono>
#include <optional>

#include "engine/exponent.h"
#include "engine/exponent_colour.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/row_computer.h"
#include "engine/fast/thread_count.h"
#include "engine/scan_geometry.h"
#include "platform/console/console.h"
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

// Where and when this run's scan began, for the elapsed time and the estimate.
class ProgressReport {
 public:
  ProgressReport(const ScanOptions& options, std::uint32_t first_pixel)
      : report_(options.hooks.progress),
        clock_(options.clock != nullptr ? *options.clock : platform::steady_clock()),
        first_pixel_(first_pixel),
        start_(clock_.now()) {}
  void row(std::uint16_t y) const {
    if (report_) report_({y, first_pixel_, clock_.now() - start_});
  }

 private:
  const std::function<void(const ScanProgress&)>& report_;
  platform::MonotonicClock& clock_;
  const std::uint32_t first_pixel_;
  const std::chrono::nanoseconds start_;
};

}  // namespace

void render_picture(FractalParams& params, const ScanOptions& options) {
  const ScanSteps steps = scan_steps(params);
  platform::Console& console = platform::console();
  const ScanHooks& hooks = options.hooks;
  const ProgressReport progress(options,
                                std::uint32_t{params.cur_y} * kPictureWidth + params.cur_x);
  const auto stop_wanted = [&hooks] { return hooks.stop_wanted && hooks.stop_wanted(); };
  // Without a stand-in engine, worker threads compute the literal engine's exponents ahead of
  // the scan; a stand-in is asked pixel by pixel. Leaving this function stops the workers.
  std::optional<fast::RowComputer> rows;
  if (!options.stand_in && params.cur_y < kPictureHeight) {
    assert(options.log_table != nullptr);
    rows.emplace(options.threads != 0 ? options.threads : fast::worker_thread_count());
    rows->set_idle_work(hooks.idle_work);
    // While the scan waits long for a pixel: a key or a wish to stop that the test after that
    // pixel will find, so that the pixel is wanted at once and the workers need not finish
    // theirs.
    rows->set_wait_ender(
        [&console, &stop_wanted] { return console.key_waiting_now() || stop_wanted(); });
    rows->start(fast::make_fast_job(exponent_settings_for(params), *options.log_table), steps,
                params.cur_x, params.cur_y);
  }
  unsigned pixels_to_checkpoint = kCheckpointPixels;
  while (params.cur_y < kPictureHeight) {
    progress.row(params.cur_y);
    const float b = row_rate(steps, params.cur_y);
    while (params.cur_x < kPictureWidth) {
      const float exponent = rows ? rows->exponent(params.cur_x, params.cur_y)
                                  : options.stand_in(column_rate(steps, params.cur_x), b);
      PixelColour colour;
      if (colour_of_exponent(exponent, colour)) {
        vesa_put_pixel(params.cur_x, params.cur_y, colour.red, colour.green, colour.blue);
      }
      // The position stays on the pixel just written, so a resumed scan writes it once more.
      if (key_ends_scan(console) || stop_wanted()) return;
      if (--pixels_to_checkpoint == 0) {
        pixels_to_checkpoint = kCheckpointPixels;
        if (hooks.checkpoint) hooks.checkpoint(params);
      }
      ++params.cur_x;
    }
    params.cur_x = 0;
    ++params.cur_y;
  }
  progress.row(params.cur_y);
}
