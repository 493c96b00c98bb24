// The tile pyramid of a job: at level z the job's picture at (640 * 2^z) x (480 * 2^z) pixels,
// the scan's own geometry, cut into 256 x 256 tiles from the top left, smaller at the right and
// bottom edges.
#pragma once

#include <cstdint>
#include <optional>

#include "record/fractal_params.h"
#include "serve/request_target.h"

inline constexpr std::uint32_t kTileSide = 256;

struct TileAddress {
  std::uint32_t level = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  bool operator==(const TileAddress&) const = default;
};

struct TileExtent {
  std::uint64_t left = 0, top = 0;  // the tile's first pixel in the level's picture
  std::uint32_t width = 0, height = 0;
};

std::uint64_t level_width(std::uint32_t level);
std::uint64_t level_height(std::uint32_t level);
// The tile's pixels, or nothing when the level or the tile is outside the pyramid.
std::optional<TileExtent> tile_extent(TileAddress tile);

// The deepest level (at most serve::kDeepestLevel) at which the single-precision rates still tell
// every column and every row of the job's picture apart; an axis of no extent (a line or a point
// job) never limits it. 0 when even level 0 repeats.
std::uint32_t deepest_distinct_level(const FractalParams& job);
