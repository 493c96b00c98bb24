// The exponents of a grid of points, each column's rate a with each row's rate b. In a deep view
// single precision cannot tell neighbouring columns (or rows) apart: their rates are the same
// float, and so are their exponents, which depend on the two rates and the job alone. Each run
// of equal neighbours is computed once and copied, so a view that repeats costs what its distinct
// points cost, and one that does not costs a copy per point more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/fast/fast_job.h"

namespace fast {

// What grid_exponents needs between calls, so that a worker allocates it once.
struct GridScratch {
  std::vector<float> column_rates, row_rates;  // the runs' rates
  std::vector<std::uint32_t> column_run, row_run;
  std::vector<float> a, b, exponents;  // the distinct points
};

// exponents[r * columns.size() + c] := the exponent of (columns[c], rows[r]), as fast_exponents
// gives it. False, with the entries unset, when the job's stop was raised.
bool grid_exponents(const FastJob& job, std::span<const float> columns, std::span<const float> rows,
                    float* exponents, GridScratch& scratch);

}  // namespace fast
