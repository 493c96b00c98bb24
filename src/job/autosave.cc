#include "job/autosave.h"

#include <array>
#include <cstdint>
#include <utility>

#include "engine/scan_geometry.h"
#include "vesa/vesa.h"

namespace {

JobFileNames saved_names;
std::int64_t interval = 0;
std::int64_t (*clock_ms)() = nullptr;
std::int64_t next_due = 0;
int saves = 0;
std::optional<platform::FileFailure> failure;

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

void autosave_begin(const JobFileNames& names, std::int64_t interval_ms, std::int64_t (*now_ms)()) {
  saved_names = names;
  interval = interval_ms;
  clock_ms = now_ms;
  saves = 0;
  failure.reset();
  if (interval > 0) next_due = clock_ms() + interval;
}

void autosave_end() { interval = 0; }

void autosave_checkpoint(const FractalParams& params) {
  if (interval <= 0) return;
  const std::int64_t now = clock_ms();
  if (now < next_due) return;
  // The next interval counts from this save's start: a kill loses at most one interval.
  next_due = now + interval;
  const LeftColumnKept left_column;
  if (auto save_failure = save_job_files(saved_names, params)) {
    failure = std::move(save_failure);
  } else {
    ++saves;
  }
}

int autosaves_done() { return saves; }
const std::optional<platform::FileFailure>& autosave_failure() { return failure; }
