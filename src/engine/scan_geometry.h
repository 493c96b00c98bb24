// The picture's grid and the point (a, b) of each pixel, as the scan computes them.
#pragma once

#include <cstdint>

#include "record/fractal_params.h"
#include "record/picture_size.h"

// The steps of one scan: da from one column to the next, db from one row to the next.
struct ScanSteps {
  long double amin = 0;
  long double bmax = 0;
  float da = 0;
  float db = 0;
};
ScanSteps scan_steps(const FractalParams& params);
// The rate a of column x and the rate b of row y, as the scan computes them.
float column_rate(const ScanSteps& steps, std::uint16_t x);
float row_rate(const ScanSteps& steps, std::uint16_t y);

// The same geometry for a picture of width x height pixels: the divisors 640 and 480 become
// width and height, and columns and rows may lie past 65535 (for sub-pixel samples).
ScanSteps scan_steps_for_size(const FractalParams& params, std::uint32_t width,
                              std::uint32_t height);
float column_rate_at(const ScanSteps& steps, std::uint32_t x);
float row_rate_at(const ScanSteps& steps, std::uint32_t y);

// How many of a picture's columns and rows have rates of their own. The rates are single
// precision: in a view too narrow for it, neighbouring columns (or rows) share a rate, and with
// it every exponent. The rates are monotonic, so those that share one are neighbours.
struct DistinctRates {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};
DistinctRates distinct_rates(const ScanSteps& steps, std::uint32_t width, std::uint32_t height);
