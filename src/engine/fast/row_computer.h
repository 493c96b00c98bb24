// Worker threads that compute the exponents of the picture ahead of the scan, half a row at a
// time, while the scan takes them in row order. Pieces smaller than a row let the workers
// end nearly together at the picture's end. There is room for every row of the picture (1.2 MB),
// so a row that takes long (its orbits need the careful path often) never keeps the other
// workers waiting while the scan waits for it. Pieces are claimed through an atomic count; a
// finished row is marked ready under a mutex, and the scan sleeps on a condition variable only
// when its row is not ready and it has nothing else to do. A stop ends the workers within a run
// of orbit steps, whatever the job.
//
// The workers take the rows in order, but for a few sample rows spread over the rest of the
// picture, one of them after each of the first rows: what the rows cost is known after a few
// dozen rows, without any work beyond the picture's own (see work_so_far).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/fast/fast_job.h"
#include "engine/fast/grid_exponents.h"
#include "engine/fast/worker_thread.h"
#include "engine/scan_geometry.h"
#include "engine/work_estimate.h"

namespace fast {

// About this many rows apart, the sample rows, or closer when few rows are left; the workers take
// them early (work_estimate.h).
inline constexpr std::uint16_t kSampleRowSpacing = 24;

// The rows from first_row to the last in the order the workers take them: row after row, but
// with a sample row after each of the first rows, the middle one first and then those that
// halve the widest gaps left between the rows taken so far.
std::vector<std::uint16_t> row_claim_order(std::uint16_t first_row);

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
    if (y != current_row_ || x >= current_end_) take(x, y);
    return current_[x];
  }
  // Ends the workers at once; what they have not handed over is dropped.
  void stop();
  // What the caller does while it waits for a row: called with the row waited for, it tells
  // whether it did something. Null for nothing.
  void set_idle_work(std::function<bool(std::uint16_t row)> idle_work) {
    idle_work_ = std::move(idle_work);
  }
  // Asked every kWaitLookInterval while the caller waits for a pixel: true when the caller wants
  // that pixel at once, as it means to stop after it (a key is waiting). The workers are then
  // stopped and the pixel is computed on the caller's thread; should the caller go on, they
  // start again from the next pixel. Null: the caller always waits.
  void set_wait_ender(std::function<bool()> ends_wait) { ends_wait_ = std::move(ends_wait); }
  static constexpr std::chrono::milliseconds kWaitLookInterval{5};

  // For the tests: how many rows the workers handed over since the latest start.
  std::int64_t rows_handed_over() const { return rows_handed_over_.load(); }

  // What the workers did since the latest start, row by row from its first row (rows.size() is
  // kPictureHeight less that row): the columns of finished pieces, their work (work_tally.h),
  // and the columns of the row the scan wants. On the caller's thread; a piece counts once it is
  // finished.
  void work_so_far(std::vector<RowWork>& rows) const;

  // Half rows: enough pieces for every thread, and enough points in each for the kernels to
  // regroup the orbits still followed once others have finished on their cycles.
  static constexpr unsigned kPiecesPerRow = 2;
  static constexpr std::uint16_t kPieceWidth = kPictureWidth / kPiecesPerRow;
  static_assert(kPieceWidth * kPiecesPerRow == kPictureWidth);

 private:
  // Apart from the values, so that starting touches a few pages only: the values' pages are
  // first touched by the workers that fill them, each on its own core.
  struct RowState {
    std::atomic<unsigned> pieces_done{0};
    std::atomic<std::int64_t> ready{-1};  // the row whose values are in place
    // What the estimate reads: the work and the columns of the pieces finished, and the columns
    // wanted of the row.
    std::atomic<std::uint64_t> work_units{0};
    std::atomic<std::uint32_t> columns_done{0};
    std::uint32_t columns_wanted = kPictureWidth;
  };

  // Starts the workers on the job and steps in place, from the position on; the rows before it
  // keep what they hold.
  void launch(std::uint16_t first_col, std::uint16_t first_row);
  void work();
  // The piece's columns of the row, those before the scan's first pixel left out, and how many
  // they are; false when stopped before they were all done.
  bool compute(std::int64_t row, unsigned piece, float* exponents, std::uint32_t& columns,
               GridScratch& scratch) const;
  float* row_exponents(std::int64_t row) const {
    return exponents_.get() + static_cast<std::size_t>(row) * kPictureWidth;
  }
  // Makes the pixel's row the current one, or the pixel alone when the wait for it is ended.
  void take(std::uint16_t x, std::uint16_t y);
  // Waits for the row; false when the wait was ended.
  bool wait_for_row(std::uint16_t y);
  // The pixel on this thread, the workers stopped.
  void compute_alone(std::uint16_t x, std::uint16_t y);

  const unsigned threads_;
  std::unique_ptr<RowState[]> row_states_;  // by row number
  std::unique_ptr<float[]> exponents_;      // row after row, left uninitialised
  std::vector<std::unique_ptr<WorkerThread>> workers_;
  FastJob job_;  // its stop is stopping_
  ScanSteps steps_;
  std::int64_t first_row_ = 0;
  std::uint16_t first_col_ = 0;
  std::int64_t started_row_ = 0;            // the latest start's first row
  std::vector<std::uint16_t> claim_order_;  // row_claim_order(first_row_)
  // The row whose values each row from first_row_ on takes: its own, or for a row whose rate is
  // that of the row above, the first full row of their run, which alone is computed.
  std::vector<std::uint16_t> source_row_;

  std::atomic<std::int64_t> next_claim_{0};  // pieces, counted from the first row's first one
  std::atomic<bool> stopping_{false};
  std::atomic<bool> released_{false};  // all workers have been started
  std::atomic<std::int64_t> rows_handed_over_{0};
  // Rows handed over to a scan that sleeps until its row is there.
  std::mutex handover_;
  std::condition_variable row_ready_;
  std::function<bool(std::uint16_t row)> idle_work_;
  std::function<bool()> ends_wait_;
  // The scan's view of its row: the values of columns below current_end_.
  std::int64_t current_row_ = -1;
  std::uint16_t current_end_ = 0;
  const float* current_ = nullptr;
};

}  // namespace fast
