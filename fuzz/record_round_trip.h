// Writing a record to its parameter file and reading it back, as a later run resumes a job.
#pragma once

#include <string>

#include "record/fractal_params.h"

namespace fuzzing {

// Saves params, loads the file again and checks what must survive: every field but the
// bounds unchanged, the bounds at most rounded to their written digits (so a second save
// writes the very same bytes). Aborts on any difference. Needs a MemoryFileSystem in place.
void check_round_trip(const FractalParams& params);

}  // namespace fuzzing
