// Progress on standard error while rows are written, with the time left, for a person watching
// a terminal; nothing at all when standard error is a file or a pipe.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/clock.h"

// The line shown after rows_done of total_rows (without the carriage return that starts it):
// a bar of `bar_cells` cells, the share of rows done and, once something is done, the time
// left: from the share of the work done when it is known (work_estimate.h), otherwise as if
// every row took as long as those so far.
std::string progress_line(std::uint32_t rows_done, std::uint32_t total_rows, double seconds_so_far,
                          unsigned bar_cells, std::optional<double> work_done = std::nullopt,
                          const char* unit = "row");

class ProgressBar {
 public:
  // The time so far is measured by clock, from now on. What is counted is named by unit ("row",
  // "frame"); a bar not wanted is never drawn.
  ProgressBar(std::uint32_t total_rows, platform::MonotonicClock& clock, const char* unit = "row",
              bool wanted = true);
  // Whether the bar is drawn at all (standard error is a terminal).
  bool shown() const { return shown_; }
  // The share of the work done once the next row is written, for the time left; until the next
  // share is told, the time left it gives counts down.
  void work_done(double share);
  // Another row is written; the line is redrawn at most ten times a second.
  void row_done();
  // Ends the line, so the shell's prompt starts on a line of its own.
  void finish();

 private:
  const bool shown_;
  const std::uint32_t total_rows_;
  const char* unit_;
  platform::MonotonicClock& clock_;
  std::uint32_t rows_done_ = 0;
  // The time left when the latest share of work was told, and when that was.
  std::optional<std::chrono::nanoseconds> left_at_share_;
  std::chrono::nanoseconds share_told_{};
  const std::chrono::nanoseconds start_;
  std::chrono::nanoseconds last_drawn_{};
  bool drawn_ = false;
};
