// The dialogue that asks a new job's parameters at the console.
#pragma once

#include "record/fractal_params.h"

void enter_params(FractalParams& params);
