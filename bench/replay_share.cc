// How many of a job's points the fast engine finishes on their cycles, and after how many
// passes: the whole picture through fast_exponents on all cores, in the pieces of rows the scan's
// worker threads take.
//   replay_share AMIN AMAX BMIN BMAX SEQUENCE GROWTH_RATE ITERATIONS
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/path_counters.h"
#include "engine/fast/row_computer.h"
#include "engine/fast/thread_count.h"
#include "engine/log_table.h"
#include "engine/scan_geometry.h"
#include "job_arguments.h"
#include "record/fractal_params.h"

int main(int argc, char** argv) {
  const std::optional<FractalParams> job_params =
      bench::job_from_arguments("replay_share", argc, argv);
  if (!job_params) return 1;
  const FractalParams& params = *job_params;
  static LogTable table;
  build_log_table(table);
  const fast::FastJob job = fast::make_fast_job(exponent_settings_for(params), table);
  const ScanSteps steps = scan_steps(params);

  constexpr unsigned kPiece = fast::RowComputer::kPieceWidth;
  constexpr unsigned kPiecesPerRow = fast::RowComputer::kPiecesPerRow;
  // Pieces are numbered row by row: the quotient by kPiecesPerRow is the row, the remainder times
  // kPieceWidth the first column. Piece 2 * kPiecesPerRow + 1 thus starts at column kPieceWidth of
  // row 2.
  const unsigned pieces = kPictureHeight * kPiecesPerRow;
  std::atomic<unsigned> next{0};
  // Cleared before any worker starts, so that the counts read after the joins belong to this
  // picture alone.
  fast::reset_path_counts();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < fast::worker_thread_count(); ++t) {
    pool.emplace_back([&] {
      float a[kPiece], b[kPiece], out[kPiece];
      // fetch_add hands each piece to exactly one thread. A thread stops at its first number past
      // the end, so the counter finishes above `pieces` by one for each thread.
      for (unsigned piece; (piece = next.fetch_add(1)) < pieces;) {
        const auto y = static_cast<std::uint16_t>(piece / kPiecesPerRow);
        for (unsigned i = 0; i < kPiece; ++i) {
          a[i] = column_rate(steps, static_cast<std::uint16_t>(piece % kPiecesPerRow * kPiece + i));
          b[i] = row_rate(steps, y);
        }
        // The exponents are thrown away, `out` being overwritten by the thread's next piece; what
        // is measured is the time and the path counters.
        fast::fast_exponents(job, a, b, kPiece, out);
      }
    });
  }
  // The workers hold references to locals of main and add to the counters, so all must have ended
  // before the clock and the counts are read.
  for (auto& thread : pool) thread.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double points = double{kPictureWidth} * kPictureHeight;
  const auto replayed = static_cast<double>(fast::path_count(fast::PathCounter::kCycleReplayed));
  const auto passes =
      static_cast<double>(fast::path_count(fast::PathCounter::kCycleReplayedPasses));
  std::printf("%s, %u iterations: %.1f %% of the points finished on their cycle",
              params.sequenz.c_str(), unsigned{params.iterations}, 100.0 * replayed / points);
  // With no point replayed there is no average, and the division would be 0 / 0.
  if (replayed > 0) {
    std::printf(", after %.0f of %u passes on average", passes / replayed,
                job.warmup_passes + job.iterations);
  }
  std::printf("; the picture in %.1f ms\n", seconds * 1e3);
  return 0;
}
