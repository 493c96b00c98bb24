// How a run leaves its job: complete, or stopped at a pixel from which the next run goes on.
#pragma once

#include <string>
#include <string_view>

#include "record/fractal_params.h"

// Whether the scan has computed every pixel.
bool job_complete(const FractalParams& params);

// "complete", or "stopped at row 137, column 12" (the next pixel to compute).
std::string job_outcome(const FractalParams& params);

// The program's last line on a terminal: "sample: complete", or "sample: stopped at row 137,
// column 12; to go on: lyapunov sample", the job name quoted for the shell where needed.
std::string end_of_run_line(std::string_view job_name, const FractalParams& params);

// The text as one word of a POSIX shell command: as it is when it holds only characters that
// the shell takes literally, else in single quotes.
std::string shell_word(std::string_view text);
