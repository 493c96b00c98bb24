// One tile of a job's pyramid: the crop at (256 x, 256 y) of the picture lyapunov-export
// renders at the level's size, computed for the tile's pixels alone, as a PNG.
#pragma once

#include <string>

#include "engine/fast/fast_job.h"
#include "engine/fast/grid_exponents.h"
#include "export/exponent_colouring.h"
#include "record/fractal_params.h"
#include "serve/tile_geometry.h"

// The PNG of the tile (an address inside the pyramid); the job's fast job, its colouring and a
// worker's scratch come with it.
std::string render_tile_png(const FractalParams& job, const fast::FastJob& fast_job,
                            TileAddress tile, const ExponentColouring& colouring,
                            fast::GridScratch& scratch);
