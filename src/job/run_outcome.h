// How a run leaves its job: complete, or stopped at a pixel from which the next run goes on.
#pragma once

#include <string>
#include <string_view>

#include "job/fractal_params.h"

// "complete", or "stopped at row 137, column 12" (the next pixel to compute).
std::string job_outcome(const FractalParams& params);
