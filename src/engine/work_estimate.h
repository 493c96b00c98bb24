// How much of a picture's work is done, and so how long the rest will take. Rows of one
// picture cost very different amounts (in the heavy job a row at the bottom costs a tenth of one
// at the top, as most of its orbits are finished on their cycles), so rows done are no measure.
// The work of the rows measured so far stands for itself, and a row not yet measured is judged
// by the measured rows nearest above and below it; a few rows measured early all over the
// picture make that a good guess from the start.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

// What is known of one row, in any unit of work that takes the same time wherever it is done:
// the work of its first columns as far as they are computed, or of a sample of its columns spread
// along it, and how many of its columns are done.
struct RowWork {
  std::uint64_t units = 0;     // the work measured on the row
  std::uint32_t measured = 0;  // how many columns that covers; 0 when nothing is measured
  bool sample = false;         // the columns measured are spread along the row, not its first
  std::uint32_t done = 0;  // its columns done, the first ones (at most `measured` unless a sample)
  std::uint32_t columns = 0;  // its columns to do in all; 0 for a row that copies another
};

// A stretch of unmeasured rows longer than this share of the rows (or kFewRows) leaves no
// ground for a guess: it may hide rows that cost anything.
inline constexpr std::size_t kLongestGuessedShare = 8;  // an eighth
inline constexpr std::size_t kFewRows = 8;

// The share of the rows' work that is done, from 0 to 1. The work per column of a row measured
// whole or by a sample is its own; that of the other rows is interpolated between the nearest
// such rows above and below by their distance (past the last, the last's), since the first
// columns of a row are no measure of the rest of it. Nothing when a stretch of rows without
// their own measure is too long, or when no work is measured.
std::optional<double> share_of_work_done(std::span<const RowWork> rows);

// The time the rest takes at the pace so far: elapsed times the share left over the share done.
// Nothing before anything is done.
std::optional<std::chrono::nanoseconds> time_left(std::chrono::nanoseconds elapsed,
                                                  double share_done);
