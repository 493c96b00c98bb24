#include "job/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/scan_geometry.h"
#include "job_files/job_files.h"
#include "platform/os/files.h"

namespace {

constexpr int kWidth = kPictureWidth;
constexpr int kHeight = kPictureHeight;

FractalParams view_of(const FractalParams& job) {
  FractalParams view = job;
  view.cur_x = 0;
  view.cur_y = 0;
  return view;
}

int on_picture(int value, int size) { return std::clamp(value, 0, size - 1); }

// The fewest decimals at which values `step` apart read differently: two values at least one
// unit of the last decimal apart never round to the same text. 18 at most, about what an
// extended real holds.
int decimals_telling_apart(long double step) {
  int decimals = 0;
  for (long double unit = 1; unit > step && decimals < 18; unit /= 10) ++decimals;
  return decimals;
}

// At least four decimals, so that the figures do not jump in length from view to view; past a
// billion, where fixed decimals would make a title of dozens of digits, as many significant
// digits as the decimals need.
std::string readout_number(long double value, int decimals) {
  char text[64];
  if (std::isfinite(value) && std::fabs(value) >= 1e9L) {
    const int digits = std::min(18, decimals + static_cast<int>(std::log10(std::fabs(value))));
    std::snprintf(text, sizeof text, "%.*Le", digits, value);
  } else {
    std::snprintf(text, sizeof text, "%.*Lf", std::max(decimals, 4), value);
  }
  return text;
}

}  // namespace

bool frame_is_big_enough(const PixelFrame& frame) {
  // Both corners belong to the frame, hence the + 1: columns 3 to 6 are 4 pixels wide.
  return std::abs(frame.x2 - frame.x1) + 1 >= kSmallestZoomWidth &&
         std::abs(frame.y2 - frame.y1) + 1 >= kSmallestZoomHeight;
}

PixelFrame shaped_frame(const PixelFrame& drag, bool free_shape) {
  PixelFrame frame{on_picture(drag.x1, kWidth), on_picture(drag.y1, kHeight),
                   on_picture(drag.x2, kWidth), on_picture(drag.y2, kHeight)};
  if (free_shape) return frame;
  const int width = std::abs(frame.x2 - frame.x1) + 1;
  // A width of 5 would need 3.75 rows: (15 + 2) / 4 gives 4.
  const int height = (width * 3 + 2) / 4;  // 4:3, rounded to the nearest pixel
  // A drag with no height grows downwards. Near the picture's edge the clamp below can leave the
  // frame flatter than 4:3.
  const int down = frame.y2 >= frame.y1 ? 1 : -1;
  frame.y2 = on_picture(frame.y1 + down * (height - 1), kHeight);
  return frame;
}

FractalParams zoomed_in(const FractalParams& job, const PixelFrame& frame) {
  const long double x1 = std::min(frame.x1, frame.x2), x2 = std::max(frame.x1, frame.x2);
  const long double y1 = std::min(frame.y1, frame.y2), y2 = std::max(frame.y1, frame.y2);
  const long double width = job.amax - job.amin, height = job.bmax - job.bmin;
  FractalParams view = view_of(job);
  view.amin = job.amin + x1 * width / kWidth;
  // The + 1 takes in the whole of the last pixel, so the frame 0..639 gives back the job's full
  // width.
  view.amax = job.amin + (x2 + 1) * width / kWidth;
  // Rows count downwards while b grows upwards, so the lowest row gives bmin and the top row bmax.
  view.bmin = job.bmax - (y2 + 1) * height / kHeight;
  view.bmax = job.bmax - y1 * height / kHeight;
  return view;
}

FractalParams zoomed_out(const FractalParams& job, int x, int y) {
  const long double width = job.amax - job.amin, height = job.bmax - job.bmin;
  const long double centre_a = job.amin + (x + 0.5L) * width / kWidth;
  const long double centre_b = job.bmax - (y + 0.5L) * height / kHeight;
  FractalParams view = view_of(job);
  // A full old width on each side of the centre makes the new view twice as wide.
  view.amin = centre_a - width;
  view.amax = centre_a + width;
  view.bmin = centre_b - height;
  view.bmax = centre_b + height;
  return view;
}

FractalParams zoomed_about(const FractalParams& job, int x, int y, WheelTurn turn) {
  const long double column = x, row = y;
  const long double width = job.amax - job.amin, height = job.bmax - job.bmin;
  // Halving and doubling are exact: only the point and the new edges are rounded.
  const long double factor = turn == WheelTurn::kIn ? 0.5L : 2.0L;
  const long double new_width = width * factor, new_height = height * factor;
  const long double a = job.amin + column * width / kWidth;
  const long double b = job.bmax - row * height / kHeight;
  FractalParams view = view_of(job);
  view.amin = a - column * new_width / kWidth;
  view.amax = a + (kWidth - column) * new_width / kWidth;
  view.bmin = b - (kHeight - row) * new_height / kHeight;
  view.bmax = b + row * new_height / kHeight;
  return view;
}

std::string point_readout(const FractalParams& job, int x, int y) {
  const long double width = job.amax - job.amin, height = job.bmax - job.bmin;
  const long double a = job.amin + static_cast<long double>(x) * width / kWidth;
  const long double b = job.bmax - static_cast<long double>(y) * height / kHeight;
  return "a " + readout_number(a, decimals_telling_apart(std::fabs(width) / kWidth)) + " b " +
         readout_number(b, decimals_telling_apart(std::fabs(height) / kHeight));
}

std::optional<std::string> next_view_name(const std::string& base_name) {
  for (unsigned n = 1; n < 100000; ++n) {
    const std::string name = base_name + "-" + std::to_string(n);
    JobFileNames names;
    // The file layer keeps 79 characters of a name: past them every view would be one file.
    if (job_file_names(name).parameter_file != name + ".dta") return std::nullopt;
    // A name is taken when a parameter file answers to it, under any case of its letters.
    if (find_job_files(name, names).has_value()) continue;
    if (!platform::file_system().find_file(names.parameter_file)) return name;
  }
  return std::nullopt;
}
