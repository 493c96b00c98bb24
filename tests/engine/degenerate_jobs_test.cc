// Jobs at the edges of what a parameter file can hold, scanned from their saved position to the
// end by the default engine (the worker threads) on every kernel and several thread counts: the
// screen and the record must be those of the literal engine asked pixel by pixel. Each job is its
// own test, so they run side by side; iteration counts are small because the literal scan of a
// whole picture takes 307200 points of some 500 steps each.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <ostream>
#include <string>

#include "engine/exponent.h"
#include "engine/exponent_colour.h"
#include "engine/fast/orbit_kernel.h"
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
using engine_test::PictureJob;
using engine_test::read_screen;
using engine_test::Screen;

enum class Picture { kAsLiteral, kBlackFromStart };

struct DegenerateJob {
  PictureJob job;
  std::uint16_t cur_x, cur_y;
  Picture picture = Picture::kAsLiteral;
};

// Failure messages name the job.
void PrintTo(const DegenerateJob& job, std::ostream* out) { *out << job.job.name; }

FractalParams params_of(const DegenerateJob& job) {
  return engine_test::params_of(job.job, job.cur_x, job.cur_y);
}

constexpr float kMaxSingle = FLT_MAX;
constexpr char kTwentyLetters[] = "ABBABAABBABAABBAABAB";
// 2^-20, the smallest rate magnitude the kernels take themselves.
constexpr long double kSmallestFastRate = 0x1p-20L;

// Starting a few rows above the bottom keeps the literal scans short where the whole picture
// shows nothing more.
const DegenerateJob kJobs[] = {
    // No measured step: every point is 0, drawn black, whatever the rates do.
    {{"empty_sequence", 2.5L, 3.4L, 3.4L, 4.0L, "", 0.5f, 400}, 0, 0, Picture::kBlackFromStart},
    {{"empty_sequence_no_iterations", -1e4000L, 1e4000L, 0, 0, "", kMaxSingle, 0},
     0,
     0,
     Picture::kBlackFromStart},
    {{"no_iterations", -1.0L, 5.0L, -1.0L, 5.0L, "AB", 0.5f, 0}, 0, 400, Picture::kBlackFromStart},
    {{"no_iterations_from_the_last_pixel", 2.5L, 3.4L, 3.4L, 4.0L, "BA", 0.5f, 0},
     639,
     479,
     Picture::kBlackFromStart},
    // The longest sequence at the most passes: 1310700 measured steps per point.
    {{"twenty_letters_most_iterations", 2.5L, 3.4L, 3.4L, 4.0L, kTwentyLetters, 0.5f, 65535},
     632,
     479},
    {{"twenty_letters", -1.0L, 5.0L, 2.0L, 4.5L, kTwentyLetters, 0.25f, 1}, 0, 450},
    {{"letters_other_than_a_and_b", 2.5L, 3.4L, 3.4L, 4.0L, "aXbZ-?", 0.5f, 2}, 0, 440},
    // Rates 0, negative, subnormal, at the kernels' bound and at the top of the single range.
    {{"zero_rates", 0, 0, 0, 0, "AB", 0.5f, 3}, 0, 440},
    {{"negative_and_zero_rates", -4.0L, 0, -2.0L, 0, "AB", 0.5f, 2}, 0, 240},
    {{"subnormal_rates", 0, 640e-40L, -1e-44L, 1e-44L, "BA", 0.3f, 3}, 0, 440},
    {{"rates_across_the_kernel_bound", kSmallestFastRate / 2, kSmallestFastRate * 2,
      -kSmallestFastRate, kSmallestFastRate, "AB", 0.5f, 3},
     0,
     460},
    {{"largest_single_rates", 3.4e38L, 3.4e38L + 640 * 1e36L, -kMaxSingle, kMaxSingle, "AB", 0.5f,
      1},
     0,
     440},
    // Steps that overflow the single range: da infinite, a NaN in column 0 (0 * inf).
    {{"steps_past_single", -1e4000L, 1e4000L, -1e300L, -1e300L, "AB", 0.5f, 1}, 0, 400},
    // Bounds whose difference overflows even the extended range: both steps infinite.
    {{"steps_past_extended", -1.1e4932L, 1.1e4932L, -1.1e4932L, 1.1e4932L, "AB", 0.5f, 1}, 600, 0},
    {{"equal_bounds", 3.2L, 3.2L, 3.2L, 3.2L, "A", 0.5f, 4}, 0, 400},
    {{"equal_bounds_past_single", 1e4000L, 1e4000L, 2.5L, 2.5L, "AB", 0.5f, 2}, 0, 460},
    {{"reversed_bounds", 4.0L, 2.5L, 4.0L, 3.4L, "AB", 0.5f, 2}, 0, 0},
    // Start values 0, -0, negative, subnormal, 1 and the largest single.
    {{"start_zero", -1.0L, 5.0L, -1.0L, 5.0L, "AB", 0.0f, 2}, 0, 400},
    {{"start_negative_zero", 2.5L, 4.0L, -4.0L, 4.0L, "AB", -0.0f, 2}, 0, 460},
    {{"start_negative", 2.5L, 4.0L, 2.5L, 4.0L, "AB", -0.5f, 2}, 0, 440},
    {{"start_subnormal", 0.5L, 4.0L, 0.5L, 4.0L, "AAB", 1e-45f, 2}, 0, 440},
    {{"start_one", 2.5L, 4.0L, 2.5L, 4.0L, "AB", 1.0f, 2}, 0, 440},
    {{"start_largest_single", 2.5L, 4.0L, -4.0L, 4.0L, "AB", kMaxSingle, 1}, 0, 440},
    // Positions: the last column, past a row's end, past the last row.
    {{"from_the_last_column", 2.5L, 3.4L, 3.4L, 4.0L, "AB", 0.5f, 2}, 639, 470},
    {{"from_just_past_a_row_end", 2.5L, 3.4L, 3.4L, 4.0L, "AB", 0.5f, 2}, 640, 470},
    {{"from_far_past_a_row_end", 2.5L, 3.4L, 3.4L, 4.0L, "AB", 0.5f, 2}, 65535, 472},
    {{"from_past_the_end_of_the_last_row", 2.5L, 3.4L, 3.4L, 4.0L, "AB", 0.5f, 2}, 640, 479},
    {{"from_past_the_last_row", 2.5L, 3.4L, 3.4L, 4.0L, "AB", 0.5f, 2}, 5, 480},
    {{"from_far_past_the_last_row", 2.5L, 3.4L, 3.4L, 4.0L, "AB", 0.5f, 2}, 65535, 65535},
};

// Thread counts: one, two, and an odd number above the four pieces a row is handed out in.
constexpr unsigned kThreadCounts[] = {1, 2, 7};

// Whether the scan from the job's position reaches any pixel.
bool scans_a_pixel(const DegenerateJob& job) {
  return job.cur_y < kPictureHeight &&
         (job.cur_x < kPictureWidth || job.cur_y + 1 < kPictureHeight);
}

// Whether pixel (x, y) comes at or after the job's position in scan order.
bool from_start(const DegenerateJob& job, int x, int y) {
  return y > job.cur_y || (y == job.cur_y && x >= job.cur_x);
}

// A colour the scan never writes, so that a pixel left alone shows.
constexpr PixelColour kUnwritten{7, 77, 177};

class DegenerateJobs : public testing::TestWithParam<DegenerateJob> {
 protected:
  void SetUp() override {
    platform::set_video_bios(&card);
    use_log_table(&engine_test::filled_log_table());
  }
  void TearDown() override {
    fast::select_kernel_target(fast::kBestKernel);
    platform::set_video_bios(nullptr);
  }

  // The scan from a cleared screen painted over with kUnwritten: a cleared screen is black,
  // which would hide whether an exponent of 0 was drawn or no pixel was written.
  Screen scan(FractalParams& params, ScanOptions options) {
    EXPECT_TRUE(vesa_init(kMode640x480TrueColour));
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        vesa_put_pixel(x, y, kUnwritten.red, kUnwritten.green, kUnwritten.blue);
      }
    }
    options.log_table = &engine_test::filled_log_table();
    render_picture(params, options);
    return read_screen();
  }

  platform::EmulatedCard card{platform::CardSettings{}};
  testing_support::FakeConsole console;
};

TEST_P(DegenerateJobs, DefaultEngineDrawsTheLiteralPictureOnEveryKernelAndThreadCount) {
  const DegenerateJob& job = GetParam();
  FractalParams literal_params = params_of(job);
  const Screen expected =
      scan(literal_params,
           {.stand_in = literal_stand_in(literal_params, engine_test::filled_log_table())});

  if (job.picture == Picture::kBlackFromStart) {
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        const PixelColour want = from_start(job, x, y) ? PixelColour{} : kUnwritten;
        ASSERT_TRUE(expected.pixels[std::size_t(y) * kPictureWidth + std::size_t(x)] == want)
            << "pixel (" << x << ", " << y << ")";
      }
    }
  }

  for (const fast::KernelTarget& target : fast::runnable_kernel_targets()) {
    SCOPED_TRACE(target.name);
    fast::select_kernel_target(target.id);
    for (const unsigned threads : kThreadCounts) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      FractalParams params = params_of(job);
      const Screen got = scan(params, {.threads = threads});
      EXPECT_EQ(params, literal_params);
      EXPECT_TRUE(got == expected) << "first difference at " << first_difference(got, expected);
      if (scans_a_pixel(job)) {
        EXPECT_EQ(fast::last_kernel_target_run(), target.id);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DegenerateJobs, testing::ValuesIn(kJobs),
                         [](const testing::TestParamInfo<DegenerateJob>& test_info) {
                           return std::string(test_info.param.job.name);
                         });

}  // namespace
