#include "job/autosave.h"

#include <array>
#include <cstdint>
#include <utility>

#include "engine/scan_geometry.h"
#include "vesa/vesa.h"

namespace {

// A save marks every row at the left edge of the screen, and the marks stay there. A save in the
// middle of the scan takes them away again, so that the screen, and with it every later save,
// stays what it would be without this save.
class LeftColumnKept {
 public:
  LeftColumnKept() {
    for (std::int32_t y = 0; y < kRows; ++y) {
      Pixel& p = column_[static_cast<std::size_t>(y)];
      vesa_get_pixel(0, y, p[0], p[1], p[2]);
    }
  }
  ~LeftColumnKept() {
    for (std::int32_t y = 0; y < kRows; ++y) {
      const Pixel& p = column_[static_cast<std::size_t>(y)];
      vesa_put_pixel(0, y, p[0], p[1], p[2]);
    }
  }

 private:
  static constexpr std::int32_t kRows = kPictureHeight;
  using Pixel = std::array<std::uint8_t, 3>;
  std::array<Pixel, kRows> column_;
};

}  // namespace

Autosave::Autosave(JobFileNames names, std::chrono::milliseconds interval,
                   platform::MonotonicClock& clock, const PcxRowsAhead* rows_ahead)
    : names_(std::move(names)), interval_(interval), clock_(clock), rows_ahead_(rows_ahead) {
  if (interval_.count() > 0) next_due_ = clock_.now() + interval_;
}

void Autosave::checkpoint(const FractalParams& params) {
  if (interval_.count() <= 0) return;
  const std::chrono::nanoseconds now = clock_.now();
  if (now < next_due_) return;
  // The next interval counts from this save's start: a kill loses at most one interval.
  next_due_ = now + interval_;
  const LeftColumnKept left_column;
  if (auto save_failure = save_job_files(names_, params, rows_ahead_)) {
    failure_ = std::move(save_failure);
  } else {
    ++saves_;
  }
}
