// The literal engine as tests and benchmarks compare with it: settings prepared from a record and
// a table in use, both held here, and the exponent of a point under them. A test fixture: the
// program itself hands its settings and table to each computation.
#pragma once

#include <functional>

#include "engine/exponent.h"
#include "engine/log_table.h"
#include "record/fractal_params.h"

// Sets the settings lyapunov_exponent reads from the record.
void prepare_exponent_settings(const FractalParams& params);
// Sets the table it reads (which must outlive its use; nullptr lets go of it).
void use_log_table(const LogTable* table);
const ExponentSettings& current_exponent_settings();

// The literal engine under the prepared settings and the table in use.
float lyapunov_exponent(float a, float b);

// The literal engine as a scan's stand-in: a callable that carries the record's settings and the
// table (which must outlive it).
std::function<float(float a, float b)> literal_stand_in(const FractalParams& params,
                                                        const LogTable& table);
