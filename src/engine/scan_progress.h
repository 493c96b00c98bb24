// The scan's progress as the status shows it: the row, the share done, the time this run's scan
// has run and, once enough is known to tell, an estimate of the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct ScanProgress {
  std::uint16_t row = 0;               // the row being computed; the picture height when complete
  std::chrono::nanoseconds elapsed{};  // run since this run's scan began, stops left out
  // The share of this run's work done (work_estimate.h), once it can be told.
  std::optional<double> work_done = std::nullopt;
};

// "row 137 of 480, 28.5 %, 0:12 elapsed, about 0:30 left". The time left is the elapsed time
// spread over the work done, for the work left; it is given while the picture is incomplete and
// the share of work done is known.
std::string progress_text(const ScanProgress& progress);

// "0:07", "12:34", "1:02:03": whole seconds, as a clock shows them.
std::string duration_text(std::chrono::seconds duration);
