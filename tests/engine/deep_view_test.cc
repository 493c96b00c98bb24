// Views too deep for the rates' single precision: neighbouring columns (or rows) share a rate,
// the engine computes each distinct rate once and copies it, and every pixel must still be the
// literal engine's, on every kernel and thread count, with the record a one-by-one scan leaves
// when a key stops it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/row_computer.h"
#include "engine/log_table.h"
#include "engine/scan.h"
#include "engine/scan_geometry.h"
#include "engine_fixture.h"
#include "picture_fixture.h"
#include "platform/card/emulated_card.h"
#include "platform/card/video_bios.h"
#include "support/fake_console.h"
#include "support/prepared_engine.h"
#include "vesa/vesa.h"

namespace {

using engine_test::first_difference;
using engine_test::params_of;
using engine_test::PictureJob;
using engine_test::read_screen;
using engine_test::Screen;

// A 4:3 view `width` wide about (a, b); few iterations, as the literal engine computes every
// distinct point of it.
PictureJob view_about(const char* name, long double a, long double b, long double width) {
  return {name, a - width / 2, a + width / 2, b - width * 3 / 8, b + width * 3 / 8, "AB", 0.5f, 16};
}

const PictureJob kDeepViews[] = {
    view_about("width_1e_3", 3.5L, 3.5L, 1e-3L),
    view_about("width_1e_4", 3.5L, 3.5L, 1e-4L),
    view_about("width_1e_5", 3.5L, 3.5L, 1e-5L),
    view_about("width_1e_6", 3.5L, 3.5L, 1e-6L),
    // The plane's corner at 4, where the rates' floats are furthest apart, half past it.
    view_about("corner_at_4", 4.0L, 4.0L, 1e-5L),
    // Near 0 the floats lie close: nothing repeats across, but the rows do.
    {"rates_near_0", 0.0L, 1e-6L, 3.7L, 3.700001L, "AB", 0.5f, 16},
    // Bounds the other way round: the rates fall along the row and rise up the picture.
    {"reversed_bounds", 3.50001L, 3.5L, 3.5000075L, 3.5L, "AAB", 0.5f, 16},
};

// How many of the picture's columns and rows have rates of their own, counted as a set of
// the floats' bits.
std::pair<std::size_t, std::size_t> counted_distinct(const FractalParams& params) {
  const ScanSteps steps = scan_steps(params);
  std::set<std::uint32_t> columns, rows;
  for (std::uint16_t x = 0; x < kPictureWidth; ++x) {
    columns.insert(std::bit_cast<std::uint32_t>(column_rate(steps, x)));
  }
  for (std::uint16_t y = 0; y < kPictureHeight; ++y) {
    rows.insert(std::bit_cast<std::uint32_t>(row_rate(steps, y)));
  }
  return {columns.size(), rows.size()};
}

// The literal engine as the scan's stand-in, one pixel at a time. Equal rates give equal
// exponents (the exponent is a function of the two rates and the job), so each pair is asked
// of the literal engine once, which keeps a whole picture of it affordable.
std::function<float(float, float)> remembering_literal(const FractalParams& params) {
  auto literal = literal_stand_in(params, engine_test::filled_log_table());
  auto known = std::make_shared<std::map<std::pair<std::uint32_t, std::uint32_t>, float>>();
  return [literal, known](float a, float b) {
    const auto key =
        std::make_pair(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b));
    const auto found = known->find(key);
    if (found != known->end()) return found->second;
    return (*known)[key] = literal(a, b);
  };
}

class DeepViewScan : public testing::Test {
 protected:
  void SetUp() override {
    platform::set_video_bios(&card);
    use_log_table(&engine_test::filled_log_table());
  }
  void TearDown() override {
    fast::select_kernel_target(fast::kBestKernel);
    platform::set_video_bios(nullptr);
  }

  Screen scan(FractalParams& params, ScanOptions options, long polls = -1) {
    EXPECT_TRUE(vesa_init(kMode640x480TrueColour));
    options.log_table = &engine_test::filled_log_table();
    if (polls >= 0) console.press_keys_after_polls(polls, "q");
    render_picture(params, options);
    return read_screen();
  }

  platform::EmulatedCard card{platform::CardSettings{}};
  testing_support::FakeConsole console;
};

class DeepView : public DeepViewScan, public testing::WithParamInterface<PictureJob> {};

TEST_P(DeepView, EveryPixelIsTheLiteralEnginesOnEveryKernelAt1And7Threads) {
  FractalParams literal_params = params_of(GetParam());
  const auto [columns, rows] = counted_distinct(literal_params);
  const DistinctRates distinct =
      distinct_rates(scan_steps(literal_params), kPictureWidth, kPictureHeight);
  EXPECT_EQ(distinct.columns, columns);
  EXPECT_EQ(distinct.rows, rows);
  const Screen expected = scan(literal_params, {.stand_in = remembering_literal(literal_params)});
  // Every kernel at 7 threads, and the best one at 1 as well.
  for (const fast::KernelTarget& target : fast::runnable_kernel_targets()) {
    SCOPED_TRACE(target.name);
    fast::select_kernel_target(target.id);
    const bool best = target.id == fast::runnable_kernel_targets().front().id;
    for (const unsigned threads : best ? std::vector<unsigned>{1, 7} : std::vector<unsigned>{7}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      FractalParams params = params_of(GetParam());
      const Screen got = scan(params, {.threads = threads});
      EXPECT_EQ(params, literal_params);
      EXPECT_TRUE(got == expected) << "first difference at " << first_difference(got, expected);
    }
  }
}

// The workers compute a row of a run of equal rates once: as many rows are handed over as the
// picture has distinct rows, and the copies read the same values.
TEST_P(DeepView, WorkersHandOverOneRowForEachDistinctRate) {
  const FractalParams params = params_of(GetParam());
  prepare_exponent_settings(params);
  const LogTable& table = engine_test::filled_log_table();
  const fast::FastJob job = fast::make_fast_job(exponent_settings_for(params), table);
  const ScanSteps steps = scan_steps(params);
  const auto literal = remembering_literal(params);
  for (const std::uint16_t first_row : {std::uint16_t{0}, std::uint16_t{131}}) {
    SCOPED_TRACE(testing::Message() << "from row " << first_row << ", column 17");
    fast::RowComputer computer(3);
    computer.start(job, steps, 17, first_row);
    for (std::uint16_t y = first_row; y < kPictureHeight; ++y) {
      for (std::uint16_t x = y == first_row ? 17 : 0; x < kPictureWidth; ++x) {
        const float got = computer.exponent(x, y);
        const float want = literal(column_rate(steps, x), row_rate(steps, y));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
            << "pixel (" << x << ", " << y << ")";
      }
    }
    // The first row, begun at column 17, is its own; below it the rows of each run share one.
    std::set<std::uint32_t> rates_below;
    for (std::uint16_t y = first_row + 1; y < kPictureHeight; ++y) {
      rates_below.insert(std::bit_cast<std::uint32_t>(row_rate(steps, y)));
    }
    EXPECT_EQ(computer.rows_handed_over(), static_cast<std::int64_t>(1 + rates_below.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DeepView, testing::ValuesIn(kDeepViews),
                         [](const testing::TestParamInfo<PictureJob>& test_info) {
                           return std::string(test_info.param.name);
                         });

// A key at a pixel chosen at random (seeded) in a deep view: the fast scan stops where the
// one-by-one scan stops, with the same record, the same screen and one key test per pixel.
TEST_F(DeepViewScan, AKeyAnywhereLeavesWhatAOneByOneScanLeaves) {
  std::mt19937 random(20270102);
  std::uniform_int_distribution<long> pixel(0, long{kPictureWidth} * kPictureHeight - 1);
  for (const PictureJob& job : {kDeepViews[2], kDeepViews[6]}) {
    for (int k = 0; k < 4; ++k) {
      const long polls = pixel(random);
      SCOPED_TRACE(testing::Message() << job.name << ", key after " << polls << " key tests");
      FractalParams literal_params = params_of(job);
      const long tests_at_start = console.key_tests();
      const Screen expected =
          scan(literal_params, {.stand_in = remembering_literal(literal_params)}, polls);
      const long literal_tests = console.key_tests() - tests_at_start;
      FractalParams fast_params = params_of(job);
      const Screen got = scan(fast_params, {.threads = 7}, polls);
      EXPECT_EQ(fast_params, literal_params);
      EXPECT_EQ(console.key_tests() - tests_at_start - literal_tests, literal_tests);
      EXPECT_EQ(console.pending_input(), 0u);
      EXPECT_TRUE(got == expected) << "first difference at " << first_difference(got, expected);
    }
  }
}

}  // namespace
