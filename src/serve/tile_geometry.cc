#include "serve/tile_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/scan_geometry.h"

std::uint64_t level_width(std::uint32_t level) { return std::uint64_t{640} << level; }
std::uint64_t level_height(std::uint32_t level) { return std::uint64_t{480} << level; }

std::optional<TileExtent> tile_extent(TileAddress tile) {
  if (tile.level > serve::kDeepestLevel) return std::nullopt;
  const std::uint64_t width = level_width(tile.level), height = level_height(tile.level);
  const std::uint64_t left = std::uint64_t{tile.x} * kTileSide;
  const std::uint64_t top = std::uint64_t{tile.y} * kTileSide;
  if (left >= width || top >= height) return std::nullopt;
  return TileExtent{left, top,
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(kTileSide, width - left)),
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(kTileSide, height - top))};
}

namespace {

// Whether the axis's pixels of a picture `pixels` wide all have rates of their own: sure when a
// pixel's step is more than a unit in the last place of the largest rate (two rates apart by more
// than that cannot round to one float), and otherwise counted, while the count is cheap.
bool axis_distinct(long double low, long double high, std::uint64_t pixels, bool columns,
                   const FractalParams& job, std::uint32_t level) {
  if (low == high) return true;
  const long double step = std::fabs(high - low) / static_cast<long double>(pixels);
  const float largest = static_cast<float>(std::max(std::fabs(low), std::fabs(high)));
  const float ulp = std::nextafter(largest, INFINITY) - largest;
  if (step > ulp) return true;
  constexpr std::uint64_t kLargestCount = std::uint64_t{1} << 22;
  if (pixels > kLargestCount) return false;
  const std::uint32_t width = static_cast<std::uint32_t>(level_width(level));
  const std::uint32_t height = static_cast<std::uint32_t>(level_height(level));
  const ScanSteps steps = scan_steps_for_size(job, width, height);
  const DistinctRates distinct = distinct_rates(steps, columns ? width : 1, columns ? 1 : height);
  return columns ? distinct.columns == width : distinct.rows == height;
}

}  // namespace

std::uint32_t deepest_distinct_level(const FractalParams& job) {
  std::uint32_t deepest = 0;
  for (std::uint32_t level = 0; level <= serve::kDeepestLevel; ++level) {
    if (!axis_distinct(job.amin, job.amax, level_width(level), true, job, level) ||
        !axis_distinct(job.bmin, job.bmax, level_height(level), false, job, level)) {
      break;
    }
    deepest = level;
  }
  return deepest;
}
