#include "engine/fast/row_computer.h"

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/orbit_kernel.h"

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

}  // namespace

RowComputer::RowComputer(unsigned threads)
    : threads_(threads > 0 ? threads : 1),
      row_states_(new RowState[kPictureHeight]),
      exponents_(new float[std::size_t{kPictureWidth} * kPictureHeight]) {}

RowComputer::~RowComputer() { stop(); }

void RowComputer::start(const FastJob& job, const ScanSteps& steps, std::uint16_t first_col,
                        std::uint16_t first_row) {
  stop();
  job_ = job;
  job_.stop = &stopping_;
  steps_ = steps;
  launch(first_col, first_row);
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
  next_claim_.store(0);
  rows_handed_over_.store(0);
  for (std::size_t i = 0; i < kPictureHeight; ++i) {
    row_states_[i].pieces_done.store(0);
    row_states_[i].ready.store(-1);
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

bool RowComputer::compute(std::int64_t row, unsigned piece, float* exponents) const {
  const auto y = static_cast<std::uint16_t>(row);
  const auto piece_start = static_cast<std::uint16_t>(piece * kPieceWidth);
  const auto piece_end = static_cast<std::uint16_t>(piece_start + kPieceWidth);
  const std::uint16_t from =
      row == first_row_ && first_col_ > piece_start ? first_col_ : piece_start;
  if (from >= piece_end) return true;
  float a[kPieceWidth], b[kPieceWidth];
  const float row_b = row_rate(steps_, y);
  const std::size_t count = piece_end - from;
  for (std::size_t i = 0; i < count; ++i) {
    a[i] = column_rate(steps_, static_cast<std::uint16_t>(from + i));
    b[i] = row_b;
  }
  return fast_exponents(job_, a, b, count, exponents + from);
}

void RowComputer::work() {
  released_.wait(false);
  for (;;) {
    if (stopping_.load()) return;
    const std::int64_t claim = next_claim_.fetch_add(1);
    const std::int64_t row = first_row_ + claim / kPiecesPerRow;
    if (row >= kPictureHeight) return;
    RowState& slot = row_states_[static_cast<std::size_t>(row)];
    // A stopped piece is never handed over: its values are unfinished.
    if (!compute(row, static_cast<unsigned>(claim % kPiecesPerRow), row_exponents(row))) return;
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

void RowComputer::take(std::uint16_t x, std::uint16_t y) {
  // Past a pixel computed alone: the caller went on after all, and so do the workers.
  if (workers_.empty()) launch(x, y);
  if (!wait_for_row(y)) {
    compute_alone(x, y);
    return;
  }
  current_row_ = y;
  current_end_ = kPictureWidth;
  current_ = row_exponents(y);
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
