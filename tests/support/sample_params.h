// The sample job the tests start from: a from 2.5 to 3.4, b from 3.4 to 4, the sequence AB,
// growth rate 0.5 and 400 iterations, the scan at its start.
#pragma once

#include "record/fractal_params.h"

namespace testing_support {

inline FractalParams sample_params() {
  FractalParams params;
  params.amin = 2.5L;
  params.amax = 3.4L;
  params.bmin = 3.4L;
  params.bmax = 4.0L;
  params.sequenz = "AB";
  params.growth_rate = 0.5f;
  params.iterations = 400;
  return params;
}

}  // namespace testing_support
