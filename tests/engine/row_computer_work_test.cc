// What the row computer tells of its work: the order its workers take the rows in, with sample
// rows early so that the work left can be judged after a few rows, and the work of each piece
// counted in its row once it is finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/row_computer.h"
#include "engine/fast/work_tally.h"
#include "engine/scan_geometry.h"
#include "engine/work_estimate.h"
#include "engine_fixture.h"
#include "picture_fixture.h"

namespace {

// The widest stretch of rows from first_row on that the first `claims` rows of the order leave
// untaken.
std::size_t widest_untaken(const std::vector<std::uint16_t>& order, std::uint16_t first_row,
                           std::size_t claims) {
  std::vector<bool> taken(kPictureHeight, false);
  for (std::size_t i = 0; i < claims && i < order.size(); ++i) taken[order[i]] = true;
  std::size_t widest = 0, stretch = 0;
  for (std::size_t y = first_row; y < kPictureHeight; ++y) {
    stretch = taken[y] ? 0 : stretch + 1;
    widest = std::max(widest, stretch);
  }
  return widest;
}

TEST(RowClaimOrder, TakesEveryRowOnceWithSamplesThatSoonCoverTheRest) {
  for (const unsigned row : {0u, 1u, 100u, 300u, 455u, 470u, 478u, 479u}) {
    const auto first_row = static_cast<std::uint16_t>(row);
    SCOPED_TRACE(first_row);
    const std::vector<std::uint16_t> order = fast::row_claim_order(first_row);
    std::vector<std::uint16_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), kPictureHeight - first_row);
    for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], first_row + i);
    EXPECT_EQ(order.front(), first_row);  // the scan's own row first
    // Rows that come before a lower one are the samples; each one follows a row in order.
    std::vector<std::uint16_t> samples;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (std::any_of(order.begin() + static_cast<std::ptrdiff_t>(i) + 1, order.end(),
                      [&](std::uint16_t later) { return later < order[i]; })) {
        samples.push_back(order[i]);
        EXPECT_EQ(i % 2, 1u) << "sample row " << order[i] << " at " << i;
      }
    }
    const std::size_t rows = kPictureHeight - first_row;
    // A small share of the rows, the smaller the more rows there are.
    EXPECT_LE(samples.size(), rows / kFewRows + 1);
    if (rows == kPictureHeight) {
      EXPECT_LE(samples.size(), rows / fast::kSampleRowSpacing + 1);
    }
    // Once all are taken, no stretch is wider than their spacing; after a dozen of them, no
    // stretch keeps the share of work done from being told.
    EXPECT_LT(widest_untaken(order, first_row, 2 * samples.size()), fast::kSampleRowSpacing);
    EXPECT_LE(widest_untaken(order, first_row, 2 * std::min<std::size_t>(samples.size(), 12)),
              std::max(rows / kLongestGuessedShare, kFewRows));
  }
  EXPECT_TRUE(fast::row_claim_order(kPictureHeight).empty());
}

// Resumed near the end, so that the test is cheap: every column the scan wants is counted once
// in its row, with the work the same pieces take when computed here.
TEST(RowComputerWork, EachFinishedPieceCountsItsColumnsAndWorkInItsRow) {
  const FractalParams params =
      engine_test::params_of({"sample", 2.5L, 3.4L, 3.4L, 4.0L, "ABBABAABBAABABBABAAB", 0.5f, 300});
  const fast::FastJob job =
      fast::make_fast_job(exponent_settings_for(params), engine_test::filled_log_table());
  const ScanSteps steps = scan_steps(params);
  constexpr std::uint16_t kFirstColumn = 300, kFirstRow = 472;
  fast::RowComputer rows(3);
  rows.start(job, steps, kFirstColumn, kFirstRow);
  for (std::uint16_t y = kFirstRow; y < kPictureHeight; ++y) {
    for (std::uint16_t x = y == kFirstRow ? kFirstColumn : 0; x < kPictureWidth; ++x) {
      rows.exponent(x, y);
    }
  }
  std::vector<RowWork> work;
  rows.work_so_far(work);
  ASSERT_EQ(work.size(), kPictureHeight - kFirstRow);
  for (std::uint16_t y = kFirstRow; y < kPictureHeight; ++y) {
    SCOPED_TRACE(y);
    const RowWork& row = work[y - kFirstRow];
    const std::uint16_t from = y == kFirstRow ? kFirstColumn : 0;
    std::uint64_t units = 0;
    for (std::uint16_t piece = 0; piece < kPictureWidth; piece += fast::RowComputer::kPieceWidth) {
      const std::uint16_t start = std::max(piece, from);
      const std::size_t count = std::size_t{piece} + fast::RowComputer::kPieceWidth - start;
      std::vector<float> a(count), b(count, row_rate(steps, y)), exponents(count);
      for (std::size_t i = 0; i < count; ++i) {
        a[i] = column_rate(steps, static_cast<std::uint16_t>(start + i));
      }
      const std::uint64_t before = fast::work_done_on_this_thread();
      fast::fast_exponents(job, a.data(), b.data(), count, exponents.data());
      units += fast::work_done_on_this_thread() - before;
    }
    EXPECT_EQ(row.columns, kPictureWidth - from);
    EXPECT_EQ(row.measured, kPictureWidth - from);
    EXPECT_EQ(row.done, kPictureWidth - from);
    EXPECT_FALSE(row.sample);
    EXPECT_EQ(row.units, units);
  }
  EXPECT_EQ(share_of_work_done(work), 1.0);
}

}  // namespace
