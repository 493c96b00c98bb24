/*
 * Computes a rate for each of the tile's columns and rows, then the exponents of that grid, and
 * colours and encodes them as a PNG one row at a time. The steps come from the level's full size,
 * so neighbouring tiles sample one common grid.
 */
#include "serve/tile_renderer.h"

#include <cassert>
#include <vector>

#include "engine/scan_geometry.h"
#include "export/picture_shape.h"
#include "export/png_writer.h"
#include "serve/memory_file.h"

std::string render_tile_png(const FractalParams& job, const fast::FastJob& fast_job,
                            TileAddress tile, const ExponentColouring& colouring,
                            fast::GridScratch& scratch) {
  const std::optional<TileExtent> extent = tile_extent(tile);
  // The caller must pass an address inside the pyramid: extent is dereferenced from here on.
  assert(extent);
  // What lyapunov-export JOB --size shows at the level's size, and the scan's steps there.
  const PictureSize size{static_cast<std::uint32_t>(level_width(tile.level)),
                         static_cast<std::uint32_t>(level_height(tile.level))};
  const FractalParams shown = shown_job(job, size, PictureFit::kKeepShape);
  const ScanSteps steps = scan_steps_for_size(shown, size.width, size.height);
  std::vector<float> a(extent->width), b(extent->height);
  for (std::uint32_t c = 0; c < extent->width; ++c) {
    // Columns count from the level's left edge: with left = 512, c = 5 takes the rate of column
    // 517.
    a[c] = column_rate_at(steps, static_cast<std::uint32_t>(extent->left + c));
  }
  for (std::uint32_t r = 0; r < extent->height; ++r) {
    b[r] = row_rate_at(steps, static_cast<std::uint32_t>(extent->top + r));
  }
  std::vector<float> exponents(std::size_t{extent->width} * extent->height);
  fast::grid_exponents(fast_job, a, b, exponents.data(), scratch);
  MemoryFile file;
  PngWriter png(file);
  png.start(extent->width, extent->height, {});
  std::vector<PixelColour> colours(extent->width);
  std::vector<std::uint8_t> rgb(std::size_t{3} * extent->width);
  for (std::uint32_t r = 0; r < extent->height; ++r) {
    // Exponents lie row after row: at width 256, row 2 begins at index 512.
    colouring(exponents.data() + std::size_t{r} * extent->width, extent->width, colours.data());
    for (std::uint32_t c = 0; c < extent->width; ++c) {
      rgb[3 * c] = colours[c].red;
      rgb[3 * c + 1] = colours[c].green;
      rgb[3 * c + 2] = colours[c].blue;
    }
    png.write_row(rgb.data());
  }
  // Must precede take(), which hands over the bytes the writer has put into file.
  png.finish();
  return file.take();
}
