// How good the time left is: the README's four jobs and the heavy job scanned whole through the
// worker threads, timed by the real clock, with the estimate the status line shows at 20, 40, 60
// and 80 % of the rows against the time the scan then really took to its end (the median of
// three runs, and their range), and beside it the estimate from the rows alone, every row
// costing the same. Then the same for lyapunov-export's fresh render of the sample and the heavy
// job at 800 x 600.
//   estimate_accuracy [THREADS...]   (default: 2, and the available cores)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/fast/thread_count.h"
#include "engine/log_table.h"
#include "engine/picture_fixture.h"
#include "engine/scan.h"
#include "engine/work_estimate.h"
#include "export/fresh_render.h"
#include "platform/console/terminal_console.h"
#include "platform/os/clock.h"
#include "record/picture_size.h"
#include "vesa/vesa.h"

namespace {

using Seconds = std::chrono::duration<double>;

using engine_test::PictureJob;

constexpr PictureJob kJobs[] = {
    {"AB 2..4 x 2..4", 2, 4, 2, 4, "AB", 0.5f, 400},
    {"sample: AB 2.5..3.4 x 3.4..4", 2.5L, 3.4L, 3.4L, 4, "AB", 0.5f, 400},
    {"AABAB 2..4 x 2..4", 2, 4, 2, 4, "AABAB", 0.5f, 400},
    {"BBBBBBAAAAAA 3.4..4 x 2.5..3.4", 3.4L, 4, 2.5L, 3.4L, "BBBBBBAAAAAA", 0.5f, 400},
    {"heavy: 20 letters, 2000 iterations", 2.5L, 3.4L, 3.4L, 4, "ABBABAABBAABABBABAAB", 0.5f, 2000},
};
constexpr unsigned kShares[] = {20, 40, 60, 80};

struct Seen {
  double elapsed = 0;               // seconds, when the row was reached
  std::optional<double> work_done;  // the share of work done then
  double rows_done = 0;             // the share of rows
};

// One run: what was seen at each row, and how long it took in all.
struct Run {
  std::vector<Seen> seen;
  double total = 0;
};

// The estimate over the truth, and the rows' estimate over the truth, when `at` was reached.
struct Ratios {
  double estimate = 0;  // 0 when there was none
  double by_rows = 0;
};

Ratios ratios_at(const Run& run, std::size_t at) {
  const Seen& seen = run.seen[at];
  const double truth = run.total - seen.elapsed;
  Ratios ratios;
  if (seen.work_done) {
    const auto left =
        time_left(std::chrono::duration_cast<std::chrono::nanoseconds>(Seconds(seen.elapsed)),
                  *seen.work_done);
    if (left) ratios.estimate = Seconds(*left).count() / truth;
  }
  ratios.by_rows = seen.elapsed * (1 - seen.rows_done) / seen.rows_done / truth;
  return ratios;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median over the runs at each share of rows, against the 30 % target.
void report(const char* name, const std::vector<Run>& runs, std::size_t rows) {
  std::vector<double> totals;
  for (const Run& run : runs) totals.push_back(run.total);
  std::printf("  %s: %.3f s (median of %zu runs)\n", name, median(totals), runs.size());
  bool met = true;
  for (const unsigned percent : kShares) {
    const std::size_t at = rows * percent / 100;
    std::vector<double> estimates, by_rows, truths, lefts;
    for (const Run& run : runs) {
      const Ratios ratios = ratios_at(run, at);
      estimates.push_back(ratios.estimate);
      by_rows.push_back(ratios.by_rows);
      truths.push_back(run.total - run.seen[at].elapsed);
    }
    const double estimate = median(estimates);
    met = met && estimate >= 0.7 && estimate <= 1.3;
    std::printf("    %2u %%: truly %7.3f s left; the estimate %.2f x the truth", percent,
                median(truths), estimate);
    std::printf(" (%.2f .. %.2f); the rows alone %.2f x\n",
                *std::min_element(estimates.begin(), estimates.end()),
                *std::max_element(estimates.begin(), estimates.end()), median(by_rows));
  }
  std::printf("    %s: within 30 %% of the truth at 20 to 80 %%\n", met ? "meets" : "MISSES");
}

Run scan_once(const PictureJob& job, unsigned threads, const LogTable& table) {
  FractalParams params = engine_test::params_of(job);
  Run run;
  platform::MonotonicClock& clock = platform::run_clock();
  ScanOptions options{.log_table = &table, .threads = threads};
  options.hooks.progress = [&run](const ScanProgress& progress) {
    run.seen.push_back({Seconds(progress.elapsed).count(), progress.work_done,
                        static_cast<double>(progress.row) / kPictureHeight});
  };
  const std::chrono::nanoseconds start = clock.now();
  render_picture(params, options);
  run.total = Seconds(clock.now() - start).count();
  return run;
}

// The export's rows as its progress bar sees them once each is written: the time left from the
// latest share of work told, counted down since.
Run export_once(const PictureJob& job, PictureSize size, unsigned threads) {
  Run run;
  platform::MonotonicClock& clock = platform::run_clock();
  const std::chrono::nanoseconds start = clock.now();
  std::optional<double> left_at_share;  // seconds
  double share_told = 0;
  std::uint32_t rows = 0;
  run.seen.push_back({0, std::nullopt, 0});
  render_fresh(
      engine_test::params_of(job), size, 1, threads,
      [&](const std::uint8_t*) {
        ++rows;
        const double now = Seconds(clock.now() - start).count();
        std::optional<double> work_done;
        if (left_at_share) {
          const double left = std::max(*left_at_share - (now - share_told), 0.0);
          work_done = now / (now + left);
        }
        run.seen.push_back({now, work_done, static_cast<double>(rows) / size.height});
        return true;
      },
      kDefaultRowStoreBytes,
      [&](double share) {
        share_told = Seconds(clock.now() - start).count();
        left_at_share = share_told * (1 - share) / share;
      });
  run.total = Seconds(clock.now() - start).count();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned> thread_counts;
  for (int i = 1; i < argc; ++i) thread_counts.push_back(static_cast<unsigned>(std::atoi(argv[i])));
  if (thread_counts.empty()) thread_counts = {2, fast::worker_thread_count()};
  constexpr int kRuns = 3;
  static LogTable table;
  build_log_table(table);
  if (!vesa_init(kMode640x480TrueColour)) return 1;
  int input[2];
  if (pipe(input) != 0) return 1;  // a console with no key ever waiting
  platform::TerminalConsole console(input[0], STDOUT_FILENO);
  platform::set_console(&console);
  for (const unsigned threads : thread_counts) {
    std::printf("== the scan, %u worker threads\n", threads);
    for (const PictureJob& job : kJobs) {
      std::vector<Run> runs;
      for (int i = 0; i < kRuns; ++i) runs.push_back(scan_once(job, threads, table));
      report(job.name, runs, kPictureHeight);
    }
    const PictureSize size{800, 600};
    std::printf("== lyapunov-export --size %ux%u, %u worker threads\n", size.width, size.height,
                threads);
    for (const PictureJob& job : {kJobs[1], kJobs[4]}) {
      std::vector<Run> runs;
      for (int i = 0; i < kRuns; ++i) runs.push_back(export_once(job, size, threads));
      report(job.name, runs, size.height);
    }
  }
  platform::set_console(nullptr);
  return 0;
}
