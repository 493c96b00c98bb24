// The scan's progress as the status shows it: the row, the share done, the time this run's scan
// has run and, once enough is known to tell, an estimate of the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "record/fractal_params.h"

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

// ", 420 of 640 columns, 480 of 480 rows distinct" when some of the picture's columns or rows
// share their rates; "" when all have their own.
std::string repeats_text(std::uint32_t distinct_columns, std::uint32_t width,
                         std::uint32_t distinct_rows, std::uint32_t height);
// The same of the job's picture, 640 x 480; an axis of no extent (amin = amax) counts as
// distinct, as its repeats are the job's own.
std::string repeats_text(const FractalParams& params);
