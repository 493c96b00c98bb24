#include "engine/fast/grid_exponents.h"

#include <bit>

#include "engine/fast/fast_exponent.h"

namespace fast {
namespace {

// Bit for bit: -0 and +0 are other rates to the arithmetic, though they compare equal.
bool same_rate(float x, float y) {
  return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
}

// run[i] := the number of the run of equal neighbours that rates[i] is in; the runs' rates go
// to distinct.
void find_runs(std::span<const float> rates, std::vector<std::uint32_t>& run,
               std::vector<float>& distinct) {
  run.resize(rates.size());
  distinct.clear();
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (i == 0 || !same_rate(rates[i], rates[i - 1])) distinct.push_back(rates[i]);
    run[i] = static_cast<std::uint32_t>(distinct.size() - 1);
  }
}

}  // namespace

bool grid_exponents(const FastJob& job, std::span<const float> columns, std::span<const float> rows,
                    float* exponents, GridScratch& scratch) {
  std::vector<float>& column_rates = scratch.column_rates;
  std::vector<float>& row_rates = scratch.row_rates;
  find_runs(columns, scratch.column_run, column_rates);
  find_runs(rows, scratch.row_run, row_rates);
  const std::size_t width = column_rates.size();
  const std::size_t points = width * row_rates.size();
  scratch.a.resize(points);
  scratch.b.resize(points);
  scratch.exponents.resize(points);
  for (std::size_t r = 0; r < row_rates.size(); ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      scratch.a[r * width + c] = column_rates[c];
      scratch.b[r * width + c] = row_rates[r];
    }
  }
  if (!fast_exponents(job, scratch.a.data(), scratch.b.data(), points, scratch.exponents.data())) {
    return false;
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const float* from = scratch.exponents.data() + scratch.row_run[r] * width;
    float* to = exponents + r * columns.size();
    for (std::size_t c = 0; c < columns.size(); ++c) to[c] = from[scratch.column_run[c]];
  }
  return true;
}

}  // namespace fast
