#include "engine/fast/row_computer.h"

#include <algorithm>
#include <bit>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/work_tally.h"

namespace fast {
namespace {

// One point: the portable kernel follows one orbit several times faster than a vector kernel
// follows a group with one lane in use.
float exponent_of_point(const FastJob& job, float a, float b) {
  float exponent = 0;
  std::uint8_t needs_literal = 1;
  portable_orbit_kernel(job, &a, &b, 1, &exponent, &needs_literal);
  if (needs_literal) exponent = literal_exponent(job.literal_settings, *job.literal_table, a, b);
  return exponent;
}

// The sample rows of the rows after first_row, in the order they are taken: each the middle of
// one of kSampleRowSpacing-long stretches (shorter when few rows are left, so that the work left
// can be told all the same), in the order of their bit-reversed numbers (0, 4, 2, 6, 1, ... of
// eight), so that every few of them halve the gaps the ones before left.
std::vector<std::uint16_t> sample_rows_after(std::uint16_t first_row) {
  const unsigned rest = kPictureHeight - 1u - first_row;
  const auto spacing = static_cast<unsigned>(std::min<std::size_t>(
      kSampleRowSpacing, std::max<std::size_t>(rest / kLongestGuessedShare, kFewRows)));
  const unsigned count = (rest + spacing - 1) / spacing;
  unsigned bits = 0;
  while ((1u << bits) < count) ++bits;
  std::vector<std::uint16_t> rows;
  for (unsigned i = 0; i < (1u << bits); ++i) {
    unsigned reversed = 0;
    for (unsigned b = 0; b < bits; ++b) reversed |= ((i >> b) & 1u) << (bits - 1 - b);
    if (reversed >= count) continue;
    rows.push_back(
        static_cast<std::uint16_t>(first_row + 1 + (2 * reversed + 1) * rest / (2 * count)));
  }
  return rows;
}

}  // namespace

std::vector<std::uint16_t> row_claim_order(std::uint16_t first_row) {
  std::vector<std::uint16_t> order;
  if (first_row >= kPictureHeight) return order;
  const std::vector<std::uint16_t> samples = sample_rows_after(first_row);
  std::size_t next_sample = 0;
  for (unsigned row = first_row; row < kPictureHeight; ++row) {
    if (std::find(samples.begin(), samples.end(), row) != samples.end()) continue;
    order.push_back(static_cast<std::uint16_t>(row));
    if (next_sample < samples.size()) order.push_back(samples[next_sample++]);
  }
  return order;
}

RowComputer::RowComputer(unsigned threads)
    : threads_(threads > 0 ? threads : 1),
      row_states_(new RowState[kPictureHeight]),
      exponents_(new float[std::size_t{kPictureWidth} * kPictureHeight]),
      source_row_(kPictureHeight) {}

RowComputer::~RowComputer() { stop(); }

void RowComputer::start(const FastJob& job, const ScanSteps& steps, std::uint16_t first_col,
                        std::uint16_t first_row) {
  stop();
  job_ = job;
  job_.stop = &stopping_;
  steps_ = steps;
  launch(first_col, first_row);
  started_row_ = first_row_;
}

void RowComputer::launch(std::uint16_t first_col, std::uint16_t first_row) {
  stop();
  // A position past the end of a row goes on at the start of the next, as the scan does.
  std::int64_t row = first_row, col = first_col;
  if (col >= kPictureWidth) {
    ++row;
    col = 0;
  }
  first_row_ = row;
  first_col_ = static_cast<std::uint16_t>(col);
  claim_order_ =
      row_claim_order(static_cast<std::uint16_t>(std::min<std::int64_t>(row, kPictureHeight)));
  next_claim_.store(0);
  rows_handed_over_.store(0);
  // Only a row computed whole can stand for the rows below it.
  const std::int64_t first_whole = first_col_ == 0 ? row : row + 1;
  for (std::size_t i = 0; i < kPictureHeight; ++i) {
    row_states_[i].pieces_done.store(0);
    row_states_[i].ready.store(-1);
    if (static_cast<std::int64_t>(i) < row) continue;
    const auto y = static_cast<std::uint16_t>(i);
    source_row_[i] = static_cast<std::int64_t>(i) > first_whole &&
                             std::bit_cast<std::uint32_t>(row_rate(steps_, y)) ==
                                 std::bit_cast<std::uint32_t>(
                                     row_rate(steps_, static_cast<std::uint16_t>(y - 1u)))
                         ? source_row_[i - 1]
                         : y;
    row_states_[i].work_units.store(0);
    row_states_[i].columns_done.store(0);
    row_states_[i].columns_wanted = source_row_[i] != y ? 0
                                    : static_cast<std::int64_t>(i) == row
                                        ? kPictureWidth - first_col_
                                        : kPictureWidth;
  }
  current_row_ = -1;
  current_end_ = 0;
  current_ = nullptr;
  stopping_.store(false);
  // The workers wait until all of them exist: the first ones, computing at once, would take the
  // core of the thread that starts the others, and each of those would start a scheduler tick
  // (milliseconds) late.
  released_.store(false);
  for (unsigned t = 0; t < threads_; ++t) {
    workers_.push_back(std::make_unique<WorkerThread>(
        [](void* computer) { static_cast<RowComputer*>(computer)->work(); }, this));
  }
  released_.store(true);
  released_.notify_all();
}

void RowComputer::stop() {
  // Workers computing see the flag within a run of orbit steps.
  stopping_.store(true);
  released_.store(true);
  released_.notify_all();
  workers_.clear();  // each joined as it goes
}

bool RowComputer::compute(std::int64_t row, unsigned piece, float* exponents,
                          std::uint32_t& columns, GridScratch& scratch) const {
  const auto y = static_cast<std::uint16_t>(row);
  const auto piece_start = static_cast<std::uint16_t>(piece * kPieceWidth);
  const auto piece_end = static_cast<std::uint16_t>(piece_start + kPieceWidth);
  const std::uint16_t from =
      row == first_row_ && first_col_ > piece_start ? first_col_ : piece_start;
  columns = from < piece_end ? piece_end - from : 0;
  if (from >= piece_end) return true;
  float a[kPieceWidth];
  const float b = row_rate(steps_, y);
  const std::size_t count = piece_end - from;
  for (std::size_t i = 0; i < count; ++i) {
    a[i] = column_rate(steps_, static_cast<std::uint16_t>(from + i));
  }
  return grid_exponents(job_, std::span<const float>(a, count), std::span<const float>(&b, 1),
                        exponents + from, scratch);
}

void RowComputer::work() {
  released_.wait(false);
  GridScratch scratch;
  for (;;) {
    if (stopping_.load()) return;
    const std::int64_t claim = next_claim_.fetch_add(1);
    const auto index = static_cast<std::size_t>(claim / kPiecesPerRow);
    if (index >= claim_order_.size()) return;
    const std::int64_t row = claim_order_[index];
    if (source_row_[static_cast<std::size_t>(row)] != row) continue;  // a copy of a row above
    RowState& slot = row_states_[static_cast<std::size_t>(row)];
    const std::uint64_t work_before = work_done_on_this_thread();
    std::uint32_t columns = 0;
    // A stopped piece is never handed over: its values are unfinished.
    if (!compute(row, static_cast<unsigned>(claim % kPiecesPerRow), row_exponents(row), columns,
                 scratch)) {
      return;
    }
    slot.work_units.fetch_add(work_done_on_this_thread() - work_before, std::memory_order_relaxed);
    slot.columns_done.fetch_add(columns, std::memory_order_relaxed);
    // The worker that finishes the row's last piece hands the row over.
    if (slot.pieces_done.fetch_add(1, std::memory_order_acq_rel) + 1 == kPiecesPerRow) {
      // Counted before the release, so a caller that sees the row also sees it counted.
      rows_handed_over_.fetch_add(1, std::memory_order_relaxed);
      {
        const std::lock_guard<std::mutex> lock(handover_);
        slot.ready.store(row, std::memory_order_release);
      }
      row_ready_.notify_one();
    }
  }
}

void RowComputer::work_so_far(std::vector<RowWork>& rows) const {
  rows.clear();
  for (std::int64_t y = started_row_; y < kPictureHeight; ++y) {
    const RowState& slot = row_states_[static_cast<std::size_t>(y)];
    const std::uint32_t columns_done = slot.columns_done.load(std::memory_order_relaxed);
    rows.push_back({.units = slot.work_units.load(std::memory_order_relaxed),
                    .measured = columns_done,
                    .done = columns_done,
                    .columns = slot.columns_wanted});
  }
}

void RowComputer::take(std::uint16_t x, std::uint16_t y) {
  // Past a pixel computed alone: the caller went on after all, and so do the workers.
  if (workers_.empty()) launch(x, y);
  const std::uint16_t source = source_row_[y];
  if (!wait_for_row(source)) {
    compute_alone(x, y);
    return;
  }
  current_row_ = y;
  current_end_ = kPictureWidth;
  current_ = row_exponents(source);
}

bool RowComputer::wait_for_row(std::uint16_t y) {
  const std::int64_t row = y;
  RowState& slot = row_states_[static_cast<std::size_t>(row)];
  const auto is_ready = [&] { return slot.ready.load(std::memory_order_acquire) == row; };
  while (!is_ready()) {
    if (idle_work_ && idle_work_(y)) continue;
    // A condition variable sleeps at once; waiting on the atomic would first spin through
    // sched_yield, which hands this thread's core to a worker for a whole time slice.
    std::unique_lock<std::mutex> lock(handover_);
    if (!ends_wait_) {
      row_ready_.wait(lock, is_ready);
      break;
    }
    if (row_ready_.wait_for(lock, kWaitLookInterval, is_ready)) break;
    lock.unlock();
    if (ends_wait_()) return false;
  }
  return true;
}

void RowComputer::compute_alone(std::uint16_t x, std::uint16_t y) {
  stop();
  // No worker is left to see the flag; the job's own stop must not end this point.
  stopping_.store(false);
  float* const exponents = row_exponents(y);
  exponents[x] = exponent_of_point(job_, column_rate(steps_, x), row_rate(steps_, y));
  current_row_ = y;
  current_end_ = static_cast<std::uint16_t>(x + 1);
  current_ = exponents;
}

}  // namespace fast
