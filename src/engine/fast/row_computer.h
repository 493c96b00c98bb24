// Worker threads that compute the exponents of the picture ahead of the scan, a quarter of a row
// at a time, while the scan takes them in row order. Pieces smaller than a row let the workers
// end nearly together at the picture's end. There is room for every row of the picture (1.2 MB),
// so a row that takes long (its orbits need the careful path often) never keeps the other
// workers waiting while the scan waits for it; stopping is quick all the same. Pieces are claimed
// through an atomic count; a finished row is marked ready under a mutex, and the scan sleeps on
// a condition variable only when its row is not ready and it has nothing else to do.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/fast/fast_job.h"
#include "engine/scan_geometry.h"

namespace fast {

class RowComputer {
 public:
  explicit RowComputer(unsigned threads);
  ~RowComputer();
  RowComputer(const RowComputer&) = delete;
  RowComputer& operator=(const RowComputer&) = delete;

  // Starts on the pixels from (first_col, first_row) on, in scan order, at the points the steps
  // give them. The job's table must stay until stop().
  void start(const FastJob& job, const ScanSteps& steps, std::uint16_t first_col,
             std::uint16_t first_row);
  // The job's exponent of the pixel's point, waiting for it if need be. Pixels must be asked
  // for in scan order, from the first one on, each at most once after the one before.
  float exponent(std::uint16_t x, std::uint16_t y) {
    if (y != current_row_) take_row(y);
    return current_[x];
  }
  // Ends the workers at once; what they have not handed over is dropped.
  void stop();
  // What the caller does while it waits for a row: called with the row waited for, it tells
  // whether it did something. Null for nothing.
  void set_idle_work(bool (*idle_work)(std::uint16_t row)) { idle_work_ = idle_work; }

 private:
  static constexpr unsigned kPiecesPerRow = 4;
  static constexpr std::uint16_t kPieceWidth = kPictureWidth / kPiecesPerRow;
  static_assert(kPieceWidth * kPiecesPerRow == kPictureWidth);

  struct Row {
    float exponents[kPictureWidth];
    std::atomic<unsigned> pieces_done{0};
    std::atomic<std::int64_t> ready{-1};  // the row these values belong to
  };

  void work();
  // The piece's columns of the row, those before the scan's first pixel left out.
  void compute(std::int64_t row, unsigned piece, float* exponents) const;
  // Waits for the row.
  void take_row(std::uint16_t y);

  const unsigned threads_;
  std::unique_ptr<Row[]> rows_;  // by row number
  std::vector<std::thread> workers_;
  FastJob job_;
  ScanSteps steps_;
  std::int64_t first_row_ = 0;
  std::uint16_t first_col_ = 0;

  std::atomic<std::int64_t> next_claim_{0};  // pieces, counted from the first row's first one
  std::atomic<bool> stopping_{false};
  std::atomic<bool> released_{false};  // all workers have been started
  // Rows handed over to a scan that sleeps until its row is there.
  std::mutex handover_;
  std::condition_variable row_ready_;
  bool (*idle_work_)(std::uint16_t row) = nullptr;
  // The scan's view of its row.
  std::int64_t current_row_ = -1;
  const float* current_ = nullptr;
};

}  // namespace fast
