// The parameter file: nine CR LF lines holding a FractalParams record.
#pragma once

#include <cstdint>
#include <string>

#include "job/fractal_params.h"
#include "platform/file_failure.h"

// Both return 0 on success. With a nonzero status they also set failure, when one is given, to
// why, for the one line on standard error: "cannot open" and the system's reason, or "line 3
// holds the malformed word \"1.5x\"". On success it is left alone.

// Nonzero when the file cannot be read or a number is malformed.
std::uint16_t load_params(const std::string& path, FractalParams& params,
                          platform::FileFailure* failure = nullptr);
// Nonzero when the file cannot be created, written or closed.
std::uint16_t save_params(const std::string& path, const FractalParams& params,
                          platform::FileFailure* failure = nullptr);
