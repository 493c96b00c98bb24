// The sample job of the benchmarks: 640 x 480 pixels, sequence AB, 400 iterations, a from 2.5
// to 3.4, b from 3.4 to 4, start value 0.5 (1300 orbit steps per pixel).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fast/fast_job.h"
#include "engine/log_table.h"
#include "record/fractal_params.h"

namespace bench {

inline constexpr std::uint64_t kSampleStepsPerPoint = 500 + 400 * 2;

FractalParams sample_params();
// The log table, filled once.
const LogTable& sample_log_table();
// Makes lyapunov_exponent read the sample job's settings and the table, as a scan would.
void prepare_sample_job();
// What the fast engine reads for the sample job.
fast::FastJob sample_fast_job();
// The sample picture on the emulated card (in its display mode), as the scan leaves it.
void draw_sample_picture();
// The rates of `rows` rows spread evenly over the picture, each all 640 columns.
void sample_points(unsigned rows, std::vector<float>& a, std::vector<float>& b);

}  // namespace bench
