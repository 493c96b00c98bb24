#include "engine/scan.h"

#include <chrono>
#include <optional>

#include "engine/exponent.h"
#include "engine/fast/row_computer.h"
#include "engine/fast/thread_count.h"
#include "engine/scan_progress.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/live_view.h"
#include "vesa/vesa.h"

namespace {

PointExponent point_exponent = &lyapunov_exponent;
ScanIdleWork idle_work = nullptr;
ScanCheckpoint checkpoint = nullptr;

// Any waiting key ends the scan; all waiting codes are taken so none reaches later input.
bool key_ends_scan(platform::Console& console) {
  if (!console.key_test()) return false;
  do {
    console.read_key();
  } while (console.key_pressed());
  return true;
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

void set_point_exponent(PointExponent exponent) {
  point_exponent = exponent != nullptr ? exponent : &lyapunov_exponent;
}

// The products 170 * |L| and 51 * |L| of a single L are exact in double, so truncating them
// gives the levels without any rounding in between.
bool colour_of_exponent(float exponent, PixelColour& colour) {
  const double magnitude = exponent < 0.0f ? -static_cast<double>(exponent) : exponent;
  if (exponent < -1.5f) {
    colour = {0, 0, 0};
  } else if (exponent < 0.0f) {
    const auto c1 = static_cast<std::uint8_t>(255 - static_cast<int>(170.0 * magnitude));
    colour = {c1, static_cast<std::uint8_t>(2 * (c1 / 3)), 0};
  } else if (exponent < 5.0f) {
    const auto c2 = static_cast<std::uint8_t>(static_cast<int>(51.0 * magnitude));
    colour = {static_cast<std::uint8_t>(c2 / 2), 0, c2};
  } else {
    return false;  // 5 and above, and NaN: the screen keeps what it shows there
  }
  return true;
}

void set_scan_idle_work(ScanIdleWork work) { idle_work = work; }

void set_scan_checkpoint(ScanCheckpoint work) { checkpoint = work; }

ScanSteps scan_steps(const FractalParams& params) {
  return scan_steps_for_size(params, kPictureWidth, kPictureHeight);
}

float column_rate(const ScanSteps& steps, std::uint16_t x) { return column_rate_at(steps, x); }

float row_rate(const ScanSteps& steps, std::uint16_t y) { return row_rate_at(steps, y); }

ScanSteps scan_steps_for_size(const FractalParams& params, std::uint32_t width,
                              std::uint32_t height) {
  ScanSteps steps;
  steps.amin = params.amin;
  steps.bmax = params.bmax;
  steps.da = static_cast<float>((params.amax - params.amin) / static_cast<long double>(width));
  steps.db = static_cast<float>((params.bmax - params.bmin) / static_cast<long double>(height));
  return steps;
}

float column_rate_at(const ScanSteps& steps, std::uint32_t x) {
  return static_cast<float>(static_cast<long double>(x) * steps.da + steps.amin);
}

float row_rate_at(const ScanSteps& steps, std::uint32_t y) {
  return static_cast<float>(steps.bmax - static_cast<long double>(y) * steps.db);
}

void render_picture(FractalParams& params) {
  prepare_exponent_settings(params);
  const ScanSteps steps = scan_steps(params);
  platform::Console& console = platform::console();
  const ScanStart start{std::uint32_t{params.cur_y} * kPictureWidth + params.cur_x,
                        platform::monotonic_clock().now()};
  // With the literal engine in place, worker threads compute the same exponents ahead of the
  // scan; a stand-in engine is asked pixel by pixel. Leaving this function stops the workers.
  std::optional<fast::RowComputer> rows;
  if (point_exponent == &lyapunov_exponent && params.cur_y < kPictureHeight) {
    rows.emplace(fast::worker_thread_count());
    rows->set_idle_work(idle_work);
    rows->start(steps, params.cur_x, params.cur_y);
  }
  unsigned pixels_to_checkpoint = kCheckpointPixels;
  while (params.cur_y < kPictureHeight) {
    report_progress(params.cur_y, start);
    const float b = row_rate(steps, params.cur_y);
    while (params.cur_x < kPictureWidth) {
      const float exponent = rows ? rows->exponent(params.cur_x, params.cur_y)
                                  : point_exponent(column_rate(steps, params.cur_x), b);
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
