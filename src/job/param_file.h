// The parameter file: nine CR LF lines holding a FractalParams record.
#pragma once

#include <cstdint>
#include <string>

#include "job/fractal_params.h"

// 0 on success; nonzero when the file cannot be read or a number is malformed.
std::uint16_t load_params(const std::string& path, FractalParams& params);
// 0 on success; nonzero when the file cannot be created, written or closed.
std::uint16_t save_params(const std::string& path, const FractalParams& params);

// Why the latest load_params or save_params failed, for the one line on standard error:
// names the file and the reason ("cannot open: ...", "line 3 holds the malformed word \"1.5x\"").
const std::string& param_file_error();
