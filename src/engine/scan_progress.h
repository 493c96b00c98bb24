// The scan's progress as the status shows it: the row, the share done, the time since the scan
// began and, once enough of this run is done to tell, an estimate of the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct ScanProgress {
  std::uint16_t row = 0;               // the row being computed; the picture height when complete
  std::uint32_t first_pixel = 0;       // where this run's scan began, counted in row order
  std::chrono::nanoseconds elapsed{};  // since this run's scan began
};

// "row 137 of 480, 28.5 %, 0:12 elapsed, about 0:30 left". The estimate assumes the rows
// left take as long as those done in this run, and is given once a row's worth is done.
std::string progress_text(const ScanProgress& progress);

// "0:07", "12:34", "1:02:03": whole seconds, as a clock shows them.
std::string duration_text(std::chrono::seconds duration);
