// The work of a fresh render: how many sample rows it measures first, and the share done that
// they and the rows finished tell.
#include "export/render_work.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(RenderWork, SampleRowsAreAFewAndCostAtMostAbout64thOfTheRender) {
  const struct {
    std::uint32_t height;
    std::uint64_t row_samples, across, piece_samples;
    std::uint64_t sample_rows, samples;
  } cases[] = {
      // 640 x 480: at least one every twentieth of the rows, two pieces' samples each
      {480, 640, 640, 160, 20, 320},
      {1920, 2560, 2560, 640, 60, 1280},            // 2560 x 1920: 1/64 of the render
      {7680, 10240, 10240, 2560, 64, 5120},         // 10240 x 7680: at most 64
      {2880, 3840 * 64, 3840 * 8, 4096, 64, 8192},  // 3840 x 2880, 8 x 8 samples a pixel
      {9, 640, 640, 160, 9, 320},
      {8, 640, 640, 160, 0, 320},     // so few rows need no samples
      {100, 20, 20, 5, 20, 10},       // rows narrower than a run
      {100, 400, 100, 400, 20, 100},  // pieces of 2 x 2 samples a pixel: a sub-row at most
  };
  EXPECT_EQ(RenderWork(480, 640, 640, 160, RenderWork::SampleRows::kNone).sample_rows(), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const RenderWork work(c.height, c.row_samples, c.across, c.piece_samples);
    EXPECT_EQ(work.sample_rows(), c.sample_rows);
    EXPECT_EQ(work.samples_per_sample_row(), c.samples);
    // Runs of neighbours, within the sub-row, in order.
    for (std::uint64_t i = 0; i < work.samples_per_sample_row(); ++i) {
      EXPECT_LT(work.sample_column(i), c.across);
      if (i % RenderWork::kSampleRun != 0) {
        EXPECT_EQ(work.sample_column(i), work.sample_column(i - 1) + 1);
      } else if (i > 0) {
        EXPECT_GT(work.sample_column(i), work.sample_column(i - 1));
      }
    }
    // Spread evenly, each in a row of its own.
    for (std::uint64_t sample = 0; sample < work.sample_rows(); ++sample) {
      const std::uint32_t row = work.sample_row(sample);
      EXPECT_LT(row, c.height);
      if (sample > 0) {
        EXPECT_GT(row, work.sample_row(sample - 1));
      }
    }
  }
}

TEST(RenderWork, TheSamplesJudgeTheRowsNotYetComputed) {
  // 64 rows of 100 samples; the sample rows of the upper half cost ten times as much.
  RenderWork work(64, 100, 100, 32);
  ASSERT_EQ(work.samples_per_sample_row(), 64u);
  ASSERT_EQ(work.sample_rows(), 20u);
  EXPECT_FALSE(work.share_done(32).has_value()) << "nothing measured yet";
  for (std::uint64_t sample = 0; sample < work.sample_rows(); ++sample) {
    work.sample_measured(sample, work.sample_row(sample) < 32 ? 640 : 64);
  }
  EXPECT_EQ(work.share_done(0), 0.0);
  // Sample rows 1, 4, 8, 11, ... 62: rows to 30 cost 10 a sample, rows from 33 on 1, and rows
  // 31 and 32 between them 7 and 4. Half the rows written: 310 + 7 done, 4 + 31 left.
  EXPECT_DOUBLE_EQ(*work.share_done(32), 317.0 / 352);
  // The rows' own work, once finished, stands for them in place of the samples'.
  for (std::uint32_t row = 0; row < 64; ++row) work.piece_done(row, 1000, 100);
  EXPECT_DOUBLE_EQ(*work.share_done(32), 0.5);
  EXPECT_EQ(work.share_done(64), 1.0);
}

}  // namespace
