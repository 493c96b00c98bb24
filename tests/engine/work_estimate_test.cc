// The share of a picture's work done, from the rows measured so far, and the time left from it.
#include "engine/work_estimate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using std::chrono::seconds;

// Rows of 640 columns: done whole and measured with `units`, measured by a sample of 64
// columns, or not yet measured.
RowWork done_row(std::uint64_t units) { return {units, 640, false, 640, 640}; }
RowWork sampled_row(std::uint64_t units) { return {units, 64, true, 0, 640}; }
RowWork unmeasured_row() { return {0, 0, false, 0, 640}; }

std::vector<RowWork> rows_of(std::size_t count, const RowWork& row) {
  return std::vector<RowWork>(count, row);
}

TEST(ShareOfWorkDone, WeighsEachRowByItsOwnOrItsNeighboursWork) {
  struct Case {
    const char* name;
    std::vector<RowWork> rows;
    std::optional<double> share;
  };
  std::vector<Case> cases = {
      {"nothing measured", rows_of(4, unmeasured_row()), std::nullopt},
      {"no work at all", rows_of(4, done_row(0)), std::nullopt},
      {"rows alike, half done",
       {done_row(640), done_row(640), {640, 640, false, 0, 640}, {640, 640, false, 0, 640}},
       0.5},
      // 10 units a column done in rows 0 to 4; row 7's sample says 1: rows 5 and 6 cost 7 and
      // 4, rows 8 and 9 as row 7: 32000 done of 32000 + 14 * 640.
      {"costly rows done, a sample ahead",
       {done_row(6400), done_row(6400), done_row(6400), done_row(6400), done_row(6400),
        unmeasured_row(), unmeasured_row(), sampled_row(64), unmeasured_row(), unmeasured_row()},
       32000.0 / 40960},
      // Row 1's first half costs 10 a column, its rest is judged by rows 0 and 2 (1.5 a column):
      // 640 + 3200 done of 640 + (3200 + 480) + 1280 + 1280.
      {"the first columns of a row are no measure of its rest",
       {done_row(640), {3200, 320, false, 320, 640}, sampled_row(128), unmeasured_row()},
       3840.0 / 6880},
      // A resumed scan's first row wants 140 columns; row 1 is judged between 10 and 1 a column.
      {"a first row of fewer columns",
       {{1400, 140, false, 140, 140}, unmeasured_row(), {640, 640, false, 0, 640}},
       1400.0 / 5560},
      // The export's rows written, and one computed but not yet written.
      {"rows written and rows computed ahead",
       {done_row(1280), done_row(1280), {640, 640, false, 0, 640}, sampled_row(64)},
       2560.0 / 3840},
      {"a sample row written", {done_row(640), {64, 64, true, 640, 640}}, 1.0},
  };
  // A stretch of unmeasured rows at most an eighth of the rows long is guessed across; a
  // longer one is not.
  std::vector<RowWork> every_twelfth = rows_of(100, unmeasured_row());
  std::vector<RowWork> every_fourteenth = every_twelfth;
  for (std::size_t i = 0; i < 100; i += 12) every_twelfth[i] = sampled_row(64);
  for (std::size_t i = 0; i < 100; i += 14) every_fourteenth[i] = sampled_row(64);
  every_twelfth[0] = every_fourteenth[0] = done_row(640);
  cases.push_back({"a sample every twelfth of a hundred rows", every_twelfth, 0.01});
  cases.push_back({"a sample every fourteenth", every_fourteenth, std::nullopt});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> share = share_of_work_done(c.rows);
    ASSERT_EQ(share.has_value(), c.share.has_value());
    if (share) {
      EXPECT_DOUBLE_EQ(*share, *c.share);
    }
  }
}

TEST(TimeLeft, SpreadsTheTimeSoFarOverTheWorkDone) {
  const struct {
    seconds elapsed;
    double share;
    std::optional<seconds> left;
  } cases[] = {
      {seconds(10), 0.25, seconds(30)}, {seconds(3), 0.75, seconds(1)},
      {seconds(10), 1.0, seconds(0)},   {seconds(10), 0.0, std::nullopt},
      {seconds(0), 0.5, seconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    const auto left = time_left(c.elapsed, c.share);
    ASSERT_EQ(left.has_value(), c.left.has_value());
    if (left) {
      EXPECT_EQ(std::chrono::round<seconds>(*left), *c.left);
    }
  }
}

}  // namespace
