#include "engine/scan.h"

#include <cassert>
#include <chrono>
#include <optional>
#include <vector>

#include "engine/exponent.h"
#include "engine/exponent_colour.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/row_computer.h"
#include "engine/fast/thread_count.h"
#include "engine/scan_geometry.h"
#include "engine/work_estimate.h"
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
//
// The scan is done when the workers have done the work and this thread has written the pixels.
// The workers' share is the one of their work (work_estimate.h). This thread's own pace is
// the time it did not wait for rows, per pixel: on a machine busy with other work it may fall
// behind the workers, and the share of the two that is the smaller tells the time left.
class ProgressReport {
 public:
  ProgressReport(const ScanOptions& options, std::uint32_t first_pixel)
      : report_(options.hooks.progress),
        clock_(options.clock != nullptr ? *options.clock : platform::run_clock()),
        first_pixel_(first_pixel),
        start_(clock_.now()) {}
  // At the start of row y, whose pixels may still have to be waited for. With workers, nothing
  // is told until the share of their work can be; a stand-in engine's points cost alike.
  void row(std::uint16_t y, const fast::RowComputer* rows) {
    if (!report_) return;
    row_started_ = clock_.now();
    ScanProgress progress{.row = y, .elapsed = row_started_ - start_};
    progress.work_done = pixel_share(y, progress.elapsed);
    if (rows != nullptr) {
      const std::optional<double> work = workers_share(y, progress.elapsed, *rows);
      progress.work_done = work && progress.work_done ? std::min(*work, *progress.work_done) : work;
    }
    report_(progress);
  }
  // The row's first pixel is there: the wait for it is no time of this thread's own work.
  void row_ready() {
    if (report_) waited_ += clock_.now() - row_started_;
  }
  // Read while the scan waits for its workers, so that a stop no handler sees (SIGSTOP) is
  // counted from about when it came (stopped_time.h).
  void look_at_clock() const { clock_.now(); }

 private:
  // The share of the workers' work, worked out every kRowsBetweenLooks rows or kTimeBetweenLooks:
  // it looks at every row, some of them being written by the workers. In between, the time left
  // it gave counts down.
  static constexpr std::uint16_t kRowsBetweenLooks = 8;
  static constexpr std::chrono::seconds kTimeBetweenLooks{1};
  std::optional<double> workers_share(std::uint16_t y, std::chrono::nanoseconds elapsed,
                                      const fast::RowComputer& rows) {
    if (y >= kPictureHeight) return 1.0;
    if (!looked_ || y >= looked_row_ + kRowsBetweenLooks ||
        elapsed - looked_elapsed_ >= kTimeBetweenLooks) {
      rows.work_so_far(work_);
      const std::optional<double> share = share_of_work_done(work_);
      looked_ = true;
      looked_row_ = y;
      looked_elapsed_ = elapsed;
      looked_left_ = share ? time_left(elapsed, *share) : std::nullopt;
      return share;
    }
    if (!looked_left_) return std::nullopt;
    const std::chrono::nanoseconds left =
        std::max(*looked_left_ - (elapsed - looked_elapsed_), std::chrono::nanoseconds(0));
    const double all = std::chrono::duration<double>(elapsed + left).count();
    return all > 0 ? std::chrono::duration<double>(elapsed).count() / all : 1.0;
  }

  // The share of the pixels that this thread's pace so far makes the pixels written, once a
  // row's worth is: at that pace the rest take as long as the time left it gives.
  std::optional<double> pixel_share(std::uint16_t y, std::chrono::nanoseconds elapsed) const {
    constexpr std::uint32_t kPixels = std::uint32_t{kPictureWidth} * kPictureHeight;
    const std::uint32_t reached = std::uint32_t{y} * kPictureWidth;
    if (reached < first_pixel_ + kPictureWidth) return std::nullopt;
    const double done = reached - first_pixel_, left = kPixels - reached;
    const double busy = std::chrono::duration<double>(elapsed - waited_).count();
    const double all = std::chrono::duration<double>(elapsed).count();
    return busy > 0 ? all / (all + busy * left / done) : 1.0;
  }

  const std::function<void(const ScanProgress&)>& report_;
  platform::MonotonicClock& clock_;
  const std::uint32_t first_pixel_;
  const std::chrono::nanoseconds start_;
  std::chrono::nanoseconds row_started_{};
  std::chrono::nanoseconds waited_{};
  std::vector<RowWork> work_;
  bool looked_ = false;  // at the workers' work
  std::uint16_t looked_row_ = 0;
  std::chrono::nanoseconds looked_elapsed_{};
  std::optional<std::chrono::nanoseconds> looked_left_;
};

}  // namespace

void render_picture(FractalParams& params, const ScanOptions& options) {
  const ScanSteps steps = scan_steps(params);
  platform::Console& console = platform::console();
  const ScanHooks& hooks = options.hooks;
  ProgressReport progress(options, std::uint32_t{params.cur_y} * kPictureWidth + params.cur_x);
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
    rows->set_wait_ender([&console, &stop_wanted, &progress] {
      progress.look_at_clock();
      return console.key_waiting_now() || stop_wanted();
    });
    rows->start(fast::make_fast_job(exponent_settings_for(params), *options.log_table), steps,
                params.cur_x, params.cur_y);
  }
  VesaPixelWriter screen;
  unsigned pixels_to_checkpoint = kCheckpointPixels;
  while (params.cur_y < kPictureHeight) {
    progress.row(params.cur_y, rows ? &*rows : nullptr);
    const float b = row_rate(steps, params.cur_y);
    bool row_awaited = rows.has_value();  // a stand-in's time is all this thread's own
    while (params.cur_x < kPictureWidth) {
      const float exponent = rows ? rows->exponent(params.cur_x, params.cur_y)
                                  : options.stand_in(column_rate(steps, params.cur_x), b);
      if (row_awaited) {
        progress.row_ready();
        row_awaited = false;
      }
      PixelColour colour;
      if (colour_of_exponent(exponent, colour)) {
        screen.put_pixel(params.cur_x, params.cur_y, colour.red, colour.green, colour.blue);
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
  progress.row(params.cur_y, rows ? &*rows : nullptr);
}
