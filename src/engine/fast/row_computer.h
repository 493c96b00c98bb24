// Worker threads that compute the exponents of the picture ahead of the scan, in pieces of a
// row, while the scan takes them in row order. Only a bounded number of pieces is ever ahead of
// the scan, so memory stays small and stopping is quick.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/fast/fast_job.h"
#include "engine/scan.h"

namespace fast {

class RowComputer {
 public:
  explicit RowComputer(unsigned threads);
  ~RowComputer();
  RowComputer(const RowComputer&) = delete;
  RowComputer& operator=(const RowComputer&) = delete;

  // Starts on the pixels from (first_col, first_row) on, in scan order. exponent_settings and
  // active_log_table must keep the scan's settings until stop().
  void start(const ScanSteps& steps, std::uint16_t first_col, std::uint16_t first_row);
  // lyapunov_exponent of the pixel's point, waiting for it if need be. Pixels must be asked
  // for in scan order, from the first one on, each at most once after the one before.
  float exponent(std::uint16_t x, std::uint16_t y);
  // Ends the workers at once; what they have not handed over is dropped.
  void stop();

  static constexpr unsigned kPieceWidth = 64;
  static constexpr unsigned kPiecesPerRow = kPictureWidth / kPieceWidth;

 private:
  struct Piece {
    float exponents[kPieceWidth];
    std::atomic<std::int64_t> ready{-1};  // the number of the piece these values belong to
  };

  void work();
  void compute(std::int64_t piece, float* exponents) const;
  std::uint16_t first_column_of(std::int64_t piece) const;

  const unsigned threads_;
  const std::size_t window_;  // pieces that may be ahead of the scan
  std::unique_ptr<Piece[]> pieces_;
  std::vector<std::thread> workers_;
  FastJob job_;
  ScanSteps steps_;
  std::int64_t first_piece_ = 0;
  std::uint16_t first_col_ = 0;
  std::int64_t end_piece_ = 0;

  std::mutex mutex_;
  std::condition_variable may_claim_;    // workers wait for room in the window
  std::condition_variable handed_over_;  // the scan waits for its piece
  std::int64_t next_claim_ = 0;
  std::int64_t scan_piece_ = 0;  // the piece the scan reads; earlier ones are free
  std::atomic<bool> stopping_{false};
};

}  // namespace fast
