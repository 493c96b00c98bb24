/*
 * Formats the scan's status text from a row, a starting pixel and an elapsed time; duration_text
 * renders both the time gone and the estimate.
 */
#include "engine/scan_progress.h"

#include <cmath>
#include <cstdio>

#include "engine/scan_geometry.h"

std::string duration_text(std::chrono::seconds duration) {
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
  constexpr long kPixels = long{kPictureWidth} * kPictureHeight;
  char text[64];
  std::snprintf(text, sizeof text, "row %u of %u, %.1f %%", progress.row, kPictureHeight,
                100.0 * progress.row / kPictureHeight);
  std::string out = text;
  // The elapsed time as a stopwatch shows it: whole seconds gone.
  out += ", " + duration_text(std::chrono::duration_cast<std::chrono::seconds>(progress.elapsed)) +
         " elapsed";
  const long reached = long{progress.row} * kPictureWidth;
  // Signed, because a run begun mid-row starts past the beginning of its row: 64000 - 64300 gives
  // -300, and the test below then withholds the estimate.
  const long done = reached - static_cast<long>(progress.first_pixel);
  if (progress.row < kPictureHeight && done >= kPictureWidth) {
    // This run's time per pixel times the pixels left: begun at pixel 64000 and at row 120 after
    // 10 s, 12800 are done and 230400 remain, so 180 s, shown as 3:00.
    const double seconds_left = std::chrono::duration<double>(progress.elapsed).count() *
                                static_cast<double>(kPixels - reached) / static_cast<double>(done);
    const auto left = std::chrono::seconds(std::llround(seconds_left));
    out += ", about " + duration_text(left) + " left";
  }
  return out;
}
