// The bounds a new view of a job should get, worked out independently of the program: with
// Python's exact fractions, from the bounds in the job's parameter file.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The lines of a text file without their line ends (CR LF or LF).
std::vector<std::string> file_lines(const std::string& path);

// The four bounds (amin, amax, bmin, bmax) in the parameter file's form, 15 significant digits;
// `view` is "in x1 y1 x2 y2" (a frame of pixels, inclusive), "out x y" (the pixel the new,
// twice as large rectangle is centred on), or "wheel-in x y" and "wheel-out x y" (half or twice
// as large, the point of the pixel kept there). Empty when python3 cannot run.
std::vector<std::string> exact_view_bounds(const std::string& parameter_file,
                                           const std::string& view);

}  // namespace testing_support
