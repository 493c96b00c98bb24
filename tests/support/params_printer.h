// Shows a FractalParams record field by field in test failures, the reals in their file form.
#pragma once

#include <ostream>

#include "param_file/real_format.h"
#include "record/fractal_params.h"

inline void PrintTo(const FractalParams& params, std::ostream* out) {
  *out << "{" << real_form(params.amin) << "," << real_form(params.amax) << ","
       << real_form(params.bmin) << "," << real_form(params.bmax) << ", " << params.cur_x << ", "
       << params.cur_y << ", \"" << params.sequenz << "\"," << real_form(params.growth_rate) << ", "
       << params.iterations << "}";
}
