/*
 * Derives the rates a and b that belong to a pixel from the rectangle in a job's record. The steps
 * are worked out once per picture, and a rate is then computed from its index alone, so a scan
 * resumed in mid-picture gets the same points as one run through.
 */
#include "engine/scan_geometry.h"

#include <bit>

ScanSteps scan_steps(const FractalParams& params) {
  return scan_steps_for_size(params, kPictureWidth, kPictureHeight);
}

float column_rate(const ScanSteps& steps, std::uint16_t x) { return column_rate_at(steps, x); }

float row_rate(const ScanSteps& steps, std::uint16_t y) { return row_rate_at(steps, y); }

ScanSteps scan_steps_for_size(const FractalParams& params, std::uint32_t width,
                              std::uint32_t height) {
  ScanSteps steps;
  steps.amin = params.amin;
  steps.bmax = params.bmax;
  // The quotient is rounded to single here, so the last column's rate carries this rounding
  // multiplied by x.
  steps.da = static_cast<float>((params.amax - params.amin) / static_cast<long double>(width));
  steps.db = static_cast<float>((params.bmax - params.bmin) / static_cast<long double>(height));
  return steps;
}

float column_rate_at(const ScanSteps& steps, std::uint32_t x) {
  // Product and sum stay in extended precision and are rounded once, at the end.
  return static_cast<float>(static_cast<long double>(x) * steps.da + steps.amin);
}

float row_rate_at(const ScanSteps& steps, std::uint32_t y) {
  return static_cast<float>(steps.bmax - static_cast<long double>(y) * steps.db);
}

namespace {

bool same_rate(float x, float y) {
  return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
}

template <typename RateAt>
std::uint32_t runs_of(std::uint32_t count, RateAt rate_at) {
  std::uint32_t runs = 0;
  float previous = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const float rate = rate_at(i);
    // The first index opens a run whatever its rate, as previous holds none yet; rates 1, 1, 2
    // give 2 runs.
    if (i == 0 || !same_rate(rate, previous)) ++runs;
    previous = rate;
  }
  return runs;
}

}  // namespace

DistinctRates distinct_rates(const ScanSteps& steps, std::uint32_t width, std::uint32_t height) {
  return {runs_of(width, [&](std::uint32_t x) { return column_rate_at(steps, x); }),
          runs_of(height, [&](std::uint32_t y) { return row_rate_at(steps, y); })};
}
