/*
 * Draws a progress line on standard error and estimates the time left. The caller may tell
 * work_done the share of work reached, then calls row_done for each row, which has progress_line
 * make the text, and finish at the end. A share is turned into time left when it is told, and
 * row_done counts down from that until the next one.
 */
#include "export/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/work_estimate.h"
#include "platform/os/standard_error.h"

namespace {

constexpr unsigned kBarCells = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Rounds up, so 59.2 seconds read "1 min 00 s"; from an hour on the seconds are dropped, and 3725
// read "1 h 02 min".
std::string duration_text(double seconds) {
  const auto whole = static_cast<long long>(std::ceil(seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
  } else if (whole >= 60) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld s", whole);
  }
  return text;
}

}  // namespace

std::string progress_line(std::uint32_t rows_done, std::uint32_t total_rows, double seconds_so_far,
                          unsigned bar_cells, std::optional<double> work_done, const char* unit) {
  const double share = total_rows > 0 ? static_cast<double>(rows_done) / total_rows : 1.0;
  // Cut off, not rounded, so the bar is full only at the last row: 199 of 200 rows fill 29 of 30
  // cells. rows_done must not exceed total_rows, as bar_cells - full is unsigned.
  const auto full = static_cast<unsigned>(share * bar_cells);
  // Appended piece by piece: GCC 12 warns falsely about "literal" + std::string at -O3.
  std::string line = "[";
  line.append(full, '#').append(bar_cells - full, '.').append("]");
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %3u %%  %s %u of %u", static_cast<unsigned>(share * 100),
                unit, rows_done, total_rows);
  line += numbers;
  // A known share of zero gives no time, since the next line divides by it; an unknown one passes
  // as 1.
  if (rows_done > 0 && rows_done < total_rows && work_done.value_or(1.0) > 0) {
    // With 30 seconds gone and a quarter of the work done, 30 * 0.75 / 0.25 leaves 90.
    const double left = work_done ? seconds_so_far * (1 - *work_done) / *work_done
                                  : seconds_so_far * (total_rows - rows_done) / rows_done;
    line += ", " + duration_text(left) + " left";
  }
  return line;
}

ProgressBar::ProgressBar(std::uint32_t total_rows, platform::MonotonicClock& clock,
                         const char* unit, bool wanted)
    : shown_(wanted && platform::standard_error_is_terminal()),
      total_rows_(total_rows),
      unit_(unit),
      clock_(clock),
      start_(clock.now()) {}

void ProgressBar::work_done(double share) {
  if (!shown_) return;
  share_told_ = clock_.now();
  left_at_share_ = time_left(share_told_ - start_, share);
}

void ProgressBar::row_done() {
  ++rows_done_;
  if (!shown_) return;
  const std::chrono::nanoseconds now = clock_.now();
  // The first and the last row are drawn whatever the interval, so the bar ends full.
  if (drawn_ && now - last_drawn_ < kRedrawInterval && rows_done_ < total_rows_) return;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The share of work that leaves as much time as the latest one less the time since.
  std::optional<double> work_done;
  if (left_at_share_) {
    const double left =
        std::max(std::chrono::duration<double>(*left_at_share_ - (now - share_told_)).count(), 0.0);
    // Undoes the formula in progress_line: 90 seconds left, told 10 seconds ago at 30, make 80
    // left at 40, a share of 1/3, from which progress_line gets 80 again. An estimate that has run
    // out stays at zero.
    work_done = seconds + left > 0 ? seconds / (seconds + left) : 1.0;
  }
  // The line is drawn over in place; the erase takes away a longer line drawn before it.
  std::string text = "\r";
  text += progress_line(rows_done_, total_rows_, seconds, kBarCells, work_done, unit_);
  text += "\x1b[K";
  platform::write_standard_error(text);
  last_drawn_ = now;
  drawn_ = true;
}

void ProgressBar::finish() {
  if (shown_ && drawn_) platform::write_standard_error("\n");
}
