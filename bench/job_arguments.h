// A job named on a benchmark tool's command line: AMIN AMAX BMIN BMAX SEQUENCE GROWTH_RATE
// ITERATIONS, the seven values the dialogue asks for.
#pragma once

#include <optional>

#include "record/fractal_params.h"

namespace bench {

// The job of arguments 1 to 7, or nothing (with the usage or the fault on standard error) when
// they are not seven, the sequence is empty or too long, or the iterations are not 1 to 65535.
std::optional<FractalParams> job_from_arguments(const char* program, int count, char** arguments);

}  // namespace bench
