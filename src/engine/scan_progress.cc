/*
 * Builds the status texts about a running scan: how far it is, how long it has run and may still
 * run, and whether neighbouring pixels share their rates. It keeps no state; the figures come from
 * the caller's ScanProgress or from the geometry of the record.
 */
#include "engine/scan_progress.h"

#include <cmath>
#include <cstdio>

#include "engine/scan_geometry.h"
#include "engine/work_estimate.h"

std::string duration_text(std::chrono::seconds duration) {
  // A negative duration shows as 0:00. 3723 seconds give 1 hour, 62 % 60 = 2 minutes and 3
  // seconds, so "1:02:03".
  const long long total = duration.count() < 0 ? 0 : duration.count();
  const long long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes, seconds);
  }
  return text;
}

std::string progress_text(const ScanProgress& progress) {
  char text[64];
  std::snprintf(text, sizeof text, "row %u of %u, %.1f %%", progress.row, kPictureHeight,
                100.0 * progress.row / kPictureHeight);
  std::string out = text;
  // The elapsed time as a stopwatch shows it: whole seconds gone.
  out += ", " + duration_text(std::chrono::duration_cast<std::chrono::seconds>(progress.elapsed)) +
         " elapsed";
  if (progress.row < kPictureHeight && progress.work_done) {
    if (const auto left = time_left(progress.elapsed, *progress.work_done)) {
      // Rounded to the nearest second, unlike the elapsed time: 29.6 seconds left read as 0:30.
      const auto seconds =
          std::chrono::seconds(std::llround(std::chrono::duration<double>(*left).count()));
      out += ", about " + duration_text(seconds) + " left";
    }
  }
  return out;
}

std::string repeats_text(std::uint32_t distinct_columns, std::uint32_t width,
                         std::uint32_t distinct_rows, std::uint32_t height) {
  if (distinct_columns == width && distinct_rows == height) return "";
  return ", " + std::to_string(distinct_columns) + " of " + std::to_string(width) + " columns, " +
         std::to_string(distinct_rows) + " of " + std::to_string(height) + " rows distinct";
}

std::string repeats_text(const FractalParams& params) {
  // With amin equal to amax the step da is 0 and a single distinct column is counted; passing the
  // full width instead keeps that axis from being reported as repeating.
  const DistinctRates distinct = distinct_rates(scan_steps(params), kPictureWidth, kPictureHeight);
  // A rectangle of no width (or height) repeats by the job's own choice: nothing to tell.
  return repeats_text(params.amin == params.amax ? kPictureWidth : distinct.columns, kPictureWidth,
                      params.bmin == params.bmax ? kPictureHeight : distinct.rows, kPictureHeight);
}
