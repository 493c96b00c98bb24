// The time left on real jobs, played so that it comes out the same on every run: the rows' work
// as the fast engine measures it (work_tally.h), the rows done in the order the worker threads
// take them, and a clock that runs in proportion to the work done. From a fifth of the rows on
// the time left is within 30 % of the truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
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

using engine_test::PictureJob;

// To keep the test cheap, 32 columns spread along each row, computed ten rows at a time as
// the workers compute half rows: groups of orbits as full as theirs, whose orbits end at alike
// times, so that the work is theirs. Each of the ten rows is given a tenth of it.
constexpr unsigned kColumnsMeasured = 32;
constexpr unsigned kRowsTogether = 10;
static_assert(kColumnsMeasured * kRowsTogether == fast::RowComputer::kPieceWidth);
// A unit of work takes a microsecond on the played clock.
constexpr std::chrono::nanoseconds kTimePerUnit{1000};

std::vector<std::uint64_t> work_of_rows(const PictureJob& picture_job) {
  const FractalParams params = engine_test::params_of(picture_job);
  const fast::FastJob job =
      fast::make_fast_job(exponent_settings_for(params), engine_test::filled_log_table());
  const ScanSteps steps = scan_steps(params);
  std::vector<std::uint64_t> work(kPictureHeight);
  // Two threads, each every other stretch of rows.
  const auto measure = [&](unsigned first_stretch) {
    constexpr unsigned kPoints = kColumnsMeasured * kRowsTogether;
    float a[kPoints], b[kPoints], exponents[kPoints];
    for (unsigned top = first_stretch * kRowsTogether; top < kPictureHeight;
         top += 2 * kRowsTogether) {
      for (unsigned i = 0; i < kPoints; ++i) {
        const unsigned column = i % kColumnsMeasured, row = top + i / kColumnsMeasured;
        a[i] = column_rate(steps, static_cast<std::uint16_t>((2 * column + 1) * kPictureWidth /
                                                             (2 * kColumnsMeasured)));
        b[i] = row_rate(steps, static_cast<std::uint16_t>(row));
      }
      const std::uint64_t before = fast::work_done_on_this_thread();
      fast::fast_exponents(job, a, b, kPoints, exponents);
      const std::uint64_t units = fast::work_done_on_this_thread() - before;
      for (unsigned y = top; y < top + kRowsTogether; ++y) work[y] = units / kRowsTogether;
    }
  };
  std::thread other(measure, 1);
  measure(0);
  other.join();
  return work;
}

// The estimate over the truth when the scan starts row `row`: the workers have finished every
// row they took before it, sample rows among them.
double estimate_over_truth(const std::vector<std::uint64_t>& work, std::uint16_t row) {
  const std::vector<std::uint16_t> order = fast::row_claim_order(0);
  std::vector<RowWork> rows(kPictureHeight, RowWork{0, 0, false, 0, kPictureWidth});
  std::uint64_t done = 0, all = 0;
  for (const std::uint64_t units : work) all += units;
  for (const std::uint16_t y : order) {
    if (y == row) break;
    rows[y] = {work[y], kPictureWidth, false, kPictureWidth, kPictureWidth};
    done += work[y];
  }
  const std::optional<double> share = share_of_work_done(rows);
  if (!share) return 0;
  const auto left = time_left(kTimePerUnit * static_cast<std::int64_t>(done), *share);
  return std::chrono::duration<double>(*left).count() /
         std::chrono::duration<double>(kTimePerUnit * static_cast<std::int64_t>(all - done))
             .count();
}

TEST(EstimateAccuracy, TheTimeLeftOfRealJobsIsWithinThirtyPercentFromAFifthOfTheRowsOn) {
  const struct {
    PictureJob job;
    bool rows_differ;  // the lowest fifth of the rows costs less than a quarter of the top one
  } cases[] = {
      {{"AB", 2, 4, 2, 4, "AB", 0.5f, 400}, false},
      {{"the sample", 2.5L, 3.4L, 3.4L, 4, "AB", 0.5f, 400}, false},
      {{"AABAB", 2, 4, 2, 4, "AABAB", 0.5f, 400}, false},
      {{"BBBBBBAAAAAA", 3.4L, 4, 2.5L, 3.4L, "BBBBBBAAAAAA", 0.5f, 400}, false},
      {{"the heavy job", 2.5L, 3.4L, 3.4L, 4, "ABBABAABBAABABBABAAB", 0.5f, 2000}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job.name);
    const std::vector<std::uint64_t> work = work_of_rows(c.job);
    for (unsigned percent = 20; percent <= 80; percent += 10) {
      SCOPED_TRACE(testing::Message() << percent << " %");
      const double ratio =
          estimate_over_truth(work, static_cast<std::uint16_t>(kPictureHeight * percent / 100));
      EXPECT_GT(ratio, 0.7);
      EXPECT_LT(ratio, 1.3);
    }
    // For the heavy job, what the test is for: rows alone would be far out.
    std::uint64_t top = 0, bottom = 0;
    for (std::size_t y = 0; y < kPictureHeight / 5; ++y) top += work[y];
    for (std::size_t y = kPictureHeight - kPictureHeight / 5; y < kPictureHeight; ++y) {
      bottom += work[y];
    }
    EXPECT_EQ(4 * bottom < top, c.rows_differ);
  }
}

}  // namespace
