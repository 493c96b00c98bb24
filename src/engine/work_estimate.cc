#include "engine/work_estimate.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Whether the row's measure stands for all of it.
bool measures_the_row(const RowWork& row) {
  return row.measured > 0 && (row.sample || row.measured >= row.columns);
}

}  // namespace

std::optional<double> share_of_work_done(std::span<const RowWork> rows) {
  // A row with no columns to do (a copy of another) needs no guess and breaks no stretch.
  if (std::any_of(rows.begin(), rows.end(), [](const RowWork& row) { return row.columns == 0; })) {
    std::vector<RowWork> with_work;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(with_work),
                 [](const RowWork& row) { return row.columns > 0; });
    return share_of_work_done(with_work);
  }
  const std::size_t longest_guess = std::max(rows.size() / kLongestGuessedShare, kFewRows);
  // Each row's work per column where it is measured, then those of the rows between.
  std::vector<double> per_column(rows.size(), 0.0);
  const std::size_t none = rows.size();
  std::size_t previous = none;  // the latest row measured, none yet
  for (std::size_t i = 0; i <= rows.size(); ++i) {
    if (i < rows.size() && !measures_the_row(rows[i])) continue;
    const std::size_t gap_start = previous == none ? 0 : previous + 1;
    if (i - gap_start > longest_guess) return std::nullopt;
    if (i < rows.size()) {
      per_column[i] = static_cast<double>(rows[i].units) / rows[i].measured;
    } else if (previous == none) {
      return std::nullopt;  // nothing measured at all
    }
    for (std::size_t j = gap_start; j < i; ++j) {
      if (previous == none) {
        per_column[j] = per_column[i];  // before the first row measured
      } else if (i == rows.size()) {
        per_column[j] = per_column[previous];  // past the last
      } else {
        const double along = static_cast<double>(j - previous) / static_cast<double>(i - previous);
        per_column[j] = per_column[previous] + along * (per_column[i] - per_column[previous]);
      }
    }
    previous = i;
  }
  double done = 0, all = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RowWork& row = rows[i];
    if (row.sample || row.measured == 0) {
      done += per_column[i] * row.done;
      all += per_column[i] * row.columns;
      continue;
    }
    // The first columns' own work, and the rest at the rate guessed for the row.
    const auto units = static_cast<double>(row.units);
    const std::uint32_t rest = row.columns > row.measured ? row.columns - row.measured : 0;
    done += units * std::min(row.done, row.measured) / row.measured +
            per_column[i] * (row.done > row.measured ? row.done - row.measured : 0);
    all += units + per_column[i] * rest;
  }
  if (!(all > 0)) return std::nullopt;
  return std::min(done / all, 1.0);
}

std::optional<std::chrono::nanoseconds> time_left(std::chrono::nanoseconds elapsed,
                                                  double share_done) {
  if (!(share_done > 0)) return std::nullopt;
  const double seconds =
      std::chrono::duration<double>(elapsed).count() * (1.0 - share_done) / share_done;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(seconds));
}
