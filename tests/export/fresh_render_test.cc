// The fresh render in the process: every pixel against the literal engine at the same geometry,
// whatever the size, the thread count, and however few rows may wait for the writer.
#include "export/fresh_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/exponent.h"
#include "engine/exponent_colour.h"
#include "engine/log_table.h"
#include "engine/scan_geometry.h"

namespace {

// Two iterations keep the orbits short; the rectangle crosses stable and chaotic regions.
FractalParams cheap_job() {
  return FractalParams{.amin = 3.3L,
                       .amax = 3.95L,
                       .bmin = 3.2L,
                       .bmax = 3.9L,
                       .sequenz = "AAB",
                       .growth_rate = 0.4f,
                       .iterations = 2};
}

// The picture as the literal engine gives it, sample by sample, with the mean of each pixel's
// samples taken by the rule the renderer documents.
std::vector<std::uint8_t> literal_picture(const FractalParams& params, PictureSize size,
                                          unsigned n) {
  const ExponentSettings settings = exponent_settings_for(params);
  const auto table = std::make_unique<LogTable>();
  build_log_table(*table);
  const ScanSteps steps = scan_steps_for_size(params, size.width * n, size.height * n);
  std::vector<std::uint8_t> picture;
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = 0; x < size.width; ++x) {
      unsigned sum[3] = {0, 0, 0};
      for (std::uint32_t j = 0; j < n; ++j) {
        for (std::uint32_t i = 0; i < n; ++i) {
          PixelColour colour;
          colour_of_exponent(literal_exponent(settings, *table, column_rate_at(steps, x * n + i),
                                              row_rate_at(steps, y * n + j)),
                             colour);
          sum[0] += colour.red;
          sum[1] += colour.green;
          sum[2] += colour.blue;
        }
      }
      for (unsigned level : sum)
        picture.push_back(static_cast<std::uint8_t>((level + n * n / 2) / (n * n)));
    }
  }
  return picture;
}

std::vector<std::uint8_t> rendered(const FractalParams& params, PictureSize size, unsigned n,
                                   unsigned threads, std::size_t row_store_bytes) {
  std::vector<std::uint8_t> picture;
  const bool completed = render_fresh(
      params, size, n, threads,
      [&](const std::uint8_t* rgb) {
        picture.insert(picture.end(), rgb, rgb + 3 * std::size_t{size.width});
        return true;
      },
      row_store_bytes);
  EXPECT_TRUE(completed);
  return picture;
}

TEST(FreshRenderTest, EveryPixelIsTheLiteralEnginesAtItsSize) {
  struct Case {
    PictureSize size;
    unsigned supersample;
    unsigned threads;
    std::size_t row_store_bytes;  // small ones make the rows wait and their store wrap round
  };
  const Case cases[] = {
      {{1, 1}, 1, 1, kDefaultRowStoreBytes},
      {{7, 3}, 1, 4, kDefaultRowStoreBytes},
      {{37, 50}, 1, 3, 3 * 37 * 2},
      {{37, 50}, 1, 1, 3 * 37 * 2},
      {{641, 5}, 1, 7, 3 * 641 * 3},
      {{3, 200}, 1, 16, 1},
      {{20, 15}, 3, 5, 3 * 20 * 2},
      {{9, 9}, 8, 2, kDefaultRowStoreBytes},
      {{1000, 2}, 2, 6, kDefaultRowStoreBytes},
  };
  const FractalParams params = cheap_job();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.size.width << "x" << c.size.height << " N=" << c.supersample
                 << " threads=" << c.threads << " store=" << c.row_store_bytes);
    EXPECT_TRUE(rendered(params, c.size, c.supersample, c.threads, c.row_store_bytes) ==
                literal_picture(params, c.size, c.supersample));
  }
}

// Views too deep for single-precision rates: runs of equal columns and of equal rows are
// computed once and copied, within a piece, across pieces and across the row store's wrap, and
// sub-rows of a supersampled pixel as well.
TEST(FreshRenderTest, DeepViewsWhoseRatesRepeatAreTheLiteralEngines) {
  struct Case {
    long double width;
    bool reversed;
    PictureSize size;
    unsigned supersample;
    unsigned threads;
    std::size_t row_store_bytes;
  };
  const Case cases[] = {
      {1e-5L, false, {200, 150}, 1, 3, 3 * 200 * 2},
      {1e-6L, false, {64, 48}, 3, 5, 3 * 64 * 3},
      {1e-6L, true, {641, 9}, 1, 7, kDefaultRowStoreBytes},
      {1e-4L, false, {1280, 4}, 2, 4, kDefaultRowStoreBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "width " << static_cast<double>(c.width) << " at " << c.size.width << "x"
                 << c.size.height << " N=" << c.supersample);
    FractalParams params = cheap_job();
    params.iterations = 40;
    params.amin = 3.5L - c.width / 2;
    params.amax = 3.5L + c.width / 2;
    params.bmin = 3.5L - c.width * 3 / 8;
    params.bmax = 3.5L + c.width * 3 / 8;
    if (c.reversed) {
      std::swap(params.amin, params.amax);
      std::swap(params.bmin, params.bmax);
    }
    EXPECT_TRUE(rendered(params, c.size, c.supersample, c.threads, c.row_store_bytes) ==
                literal_picture(params, c.size, c.supersample));
  }
}

// The map's rows: the engine's own floats, +inf and the rest, compared by their bits.
TEST(FreshRenderTest, ExponentRowsAreTheLiteralEnginesBitForBit) {
  struct Case {
    FractalParams params;
    PictureSize size;
    unsigned threads;
    std::size_t row_store_bytes;
  };
  FractalParams out_of_range = cheap_job();  // rates above 4: every orbit escapes, +inf
  out_of_range.amin = 4.5L;
  out_of_range.bmin = 4.5L;
  const Case cases[] = {
      {cheap_job(), {1, 1}, 1, kDefaultRowStoreBytes},
      {cheap_job(), {37, 50}, 3, 4 * 37 * 2},
      {cheap_job(), {641, 3}, 5, 1},
      {out_of_range, {13, 7}, 2, kDefaultRowStoreBytes},
  };
  const auto table = std::make_unique<LogTable>();
  build_log_table(*table);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height
                                    << " threads=" << c.threads << " store=" << c.row_store_bytes);
    const ExponentSettings settings = exponent_settings_for(c.params);
    const ScanSteps steps = scan_steps_for_size(c.params, c.size.width, c.size.height);
    std::vector<float> expected;
    for (std::uint32_t y = 0; y < c.size.height; ++y) {
      for (std::uint32_t x = 0; x < c.size.width; ++x) {
        expected.push_back(
            literal_exponent(settings, *table, column_rate_at(steps, x), row_rate_at(steps, y)));
      }
    }
    std::vector<float> exponents;
    EXPECT_TRUE(render_fresh_exponents(
        c.params, c.size, c.threads,
        [&](const float* row) {
          exponents.insert(exponents.end(), row, row + c.size.width);
          return true;
        },
        c.row_store_bytes));
    ASSERT_EQ(exponents.size(), expected.size());
    EXPECT_EQ(std::memcmp(exponents.data(), expected.data(), sizeof(float) * expected.size()), 0);
  }
}

TEST(FreshRenderTest, ReversedRectanglesPointsAndUnmeasuredJobsAreTheLiteralEngines) {
  FractalParams reversed = cheap_job();
  std::swap(reversed.amin, reversed.amax);
  std::swap(reversed.bmin, reversed.bmax);
  FractalParams point = cheap_job();
  point.amax = point.amin = 3.2L;
  point.bmax = point.bmin = 3.7L;
  // No measured step (a hand-edited parameter file): the exponent 0, drawn black.
  FractalParams unmeasured = cheap_job();
  unmeasured.iterations = 0;
  for (const FractalParams& params : {reversed, point, unmeasured}) {
    EXPECT_TRUE(rendered(params, {33, 17}, 2, 4, kDefaultRowStoreBytes) ==
                literal_picture(params, {33, 17}, 2));
  }
}

// The share of the work done is told before the rows, and weighs a row by its work: the upper
// half's rates lie past 4, so that every point of it goes to the literal engine, many times as
// slow as the kernels that take the lower half. The sample rows measured for it leave the
// picture as it is.
TEST(FreshRenderTest, TheWorkDoneIsToldBeforeTheRowsAndWeighsTheirCost) {
  FractalParams params = cheap_job();
  params.amin = 3.0L;
  params.amax = 3.5L;
  params.bmin = 3.8L;
  params.bmax = 4.2L;
  params.iterations = 1;
  const PictureSize size{64, 96};
  std::vector<double> shares;  // told before each row
  std::vector<std::size_t> told_at;
  std::size_t rows = 0;
  std::vector<std::uint8_t> picture;
  const bool completed = render_fresh(
      params, size, 1, 3,
      [&](const std::uint8_t* rgb) {
        ++rows;
        picture.insert(picture.end(), rgb, rgb + 3 * std::size_t{size.width});
        return true;
      },
      kDefaultRowStoreBytes,
      [&](double share) {
        shares.push_back(share);
        told_at.push_back(rows);
      });
  ASSERT_TRUE(completed);
  EXPECT_TRUE(picture == literal_picture(params, size, 1));
  ASSERT_FALSE(shares.empty());
  // Shares, though not always rising: a row computed may cost more than its sample said.
  for (const double share : shares) {
    EXPECT_GT(share, 0.0);
    EXPECT_LE(share, 1.0);
  }
  EXPECT_EQ(told_at.back(), size.height - 1u);
  EXPECT_EQ(shares.back(), 1.0);
  // Once the upper half is written, most of the work is done; the rows alone would say half.
  const auto half = std::find(told_at.begin(), told_at.end(), size.height / 2 - 1);
  ASSERT_NE(half, told_at.end());
  EXPECT_GT(shares[static_cast<std::size_t>(half - told_at.begin())], 0.75);
}

TEST(FreshRenderTest, SinkThatRefusesStopsTheRender) {
  unsigned rows = 0;
  const bool completed = render_fresh(
      cheap_job(), {64, 400}, 1, 4, [&](const std::uint8_t*) { return ++rows < 10; }, 3 * 64 * 4);
  EXPECT_FALSE(completed);
  EXPECT_EQ(rows, 10u);
}

}  // namespace
