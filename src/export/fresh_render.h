// The job's rectangle rendered afresh at any size, with the scan's arithmetic: the fast engine
// on worker threads, rows handed over in order and never more than a bounded number held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "export/exponent_colouring.h"
#include "export/export_options.h"
#include "record/fractal_params.h"

// Receives each row, 3 * width bytes of red, green, blue, top row first; false stops the render.
using RowSink = std::function<bool(const std::uint8_t* rgb)>;
// Receives each row, width exponents as the engine returns them, top row first; false stops it.
using ExponentRowSink = std::function<bool(const float* exponents)>;
// Told before a row goes to the RowSink the share of the render's work done once it is there
// (work_estimate.h), when that can be told.
using WorkDoneSink = std::function<void(double share)>;

// Pixel (x, y) is the mean colour (mean_colours) of the supersample x supersample samples
// (N x + i, N y + j) of the same rectangle at N times the size, each coloured by colouring (by
// default the program's own colours, black where the scan would write no pixel); with N = 1 and
// those colours it is the scan's own pixel at width x height. Calls take_row on the calling thread.
// Builds its own log table.
// Returns false when take_row stopped it. At most about row_store_bytes of finished rows wait
// for take_row (never fewer than two rows).
inline constexpr std::size_t kDefaultRowStoreBytes = std::size_t{16} << 20;
bool render_fresh(const FractalParams& params, PictureSize size, unsigned supersample,
                  unsigned threads, const RowSink& take_row,
                  std::size_t row_store_bytes = kDefaultRowStoreBytes,
                  const WorkDoneSink& work_done = {},
                  const ExponentColouring& colouring = program_colours);

// The exponents of the pixels render_fresh would colour with supersample 1, row by row, with
// the same bound on the rows that wait.
bool render_fresh_exponents(const FractalParams& params, PictureSize size, unsigned threads,
                            const ExponentRowSink& take_row,
                            std::size_t row_store_bytes = kDefaultRowStoreBytes,
                            const WorkDoneSink& work_done = {});
