#include "engine/fast/row_computer.h"

#include <algorithm>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"

namespace fast {

RowComputer::RowComputer(unsigned threads)
    : threads_(threads > 0 ? threads : 1),
      window_(std::clamp<std::size_t>(8 * std::size_t{threads_}, 16, 1024)),
      pieces_(new Piece[window_]) {}

RowComputer::~RowComputer() { stop(); }

void RowComputer::start(const ScanSteps& steps, std::uint16_t first_col, std::uint16_t first_row) {
  stop();
  job_ = make_fast_job(exponent_settings, *active_log_table);
  steps_ = steps;
  // A position past the end of a row goes on at the start of the next, as the scan does.
  std::int64_t row = first_row, col = first_col;
  if (col >= kPictureWidth) {
    ++row;
    col = 0;
  }
  first_piece_ = row * kPiecesPerRow + col / kPieceWidth;
  first_col_ = static_cast<std::uint16_t>(col);
  end_piece_ = std::int64_t{kPictureHeight} * kPiecesPerRow;
  next_claim_ = scan_piece_ = first_piece_;
  for (std::size_t i = 0; i < window_; ++i) pieces_[i].ready.store(-1);
  stopping_.store(false);
  for (unsigned t = 0; t < threads_; ++t) workers_.emplace_back(&RowComputer::work, this);
}

void RowComputer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
  }
  may_claim_.notify_all();
  for (auto& worker : workers_) worker.join();
  workers_.clear();
}

std::uint16_t RowComputer::first_column_of(std::int64_t piece) const {
  const auto start = static_cast<std::uint16_t>((piece % kPiecesPerRow) * kPieceWidth);
  return piece == first_piece_ ? std::max(start, first_col_) : start;
}

void RowComputer::compute(std::int64_t piece, float* exponents) const {
  const auto y = static_cast<std::uint16_t>(piece / kPiecesPerRow);
  const std::uint16_t from = first_column_of(piece);
  const auto to = static_cast<std::uint16_t>((piece % kPiecesPerRow + 1) * kPieceWidth);
  float a[kPieceWidth], b[kPieceWidth];
  const float row_b = row_rate(steps_, y);
  for (std::uint16_t x = from; x < to; ++x) {
    a[x - from] = column_rate(steps_, x);
    b[x - from] = row_b;
  }
  fast_exponents(job_, a, b, to - from, exponents + (from % kPieceWidth), &stopping_);
}

void RowComputer::work() {
  for (;;) {
    std::int64_t piece = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      may_claim_.wait(lock, [&] {
        return stopping_.load() || next_claim_ >= end_piece_ ||
               next_claim_ < scan_piece_ + static_cast<std::int64_t>(window_);
      });
      if (stopping_.load() || next_claim_ >= end_piece_) return;
      piece = next_claim_++;
    }
    Piece& slot = pieces_[static_cast<std::size_t>(piece) % window_];
    compute(piece, slot.exponents);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_.load()) return;
      slot.ready.store(piece, std::memory_order_release);
    }
    handed_over_.notify_all();
  }
}

float RowComputer::exponent(std::uint16_t x, std::uint16_t y) {
  const std::int64_t piece = std::int64_t{y} * kPiecesPerRow + x / kPieceWidth;
  Piece& slot = pieces_[static_cast<std::size_t>(piece) % window_];
  if (piece != scan_piece_ || slot.ready.load(std::memory_order_acquire) != piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (piece != scan_piece_) {
      scan_piece_ = piece;  // the pieces before it are taken: room for the workers
      may_claim_.notify_all();
    }
    handed_over_.wait(lock, [&] { return slot.ready.load(std::memory_order_acquire) == piece; });
  }
  return slot.exponents[x % kPieceWidth];
}

}  // namespace fast
