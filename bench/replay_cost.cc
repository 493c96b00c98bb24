// What finishing points on their cycles costs, against the steps it saves: for one point in 29
// of the job whose orbit comes round with a period still to go, the cycle as Brent's method on
// the pass starts would see it, recorded with the careful steps (step_table_value) and
// added up to the end (add_cycle_values); and the vector kernel's own time per step on those
// points, one thread. Replay pays only where recording and adding up cost less than the steps
// they save. The orbits are followed as the literal engine steps them (exact_arithmetic.h).
//   replay_cost AMIN AMAX BMIN BMAX SEQUENCE GROWTH_RATE ITERATIONS
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/cycle_replay.h"
#include "engine/fast/cycle_sum.h"
#include "engine/fast/exact_arithmetic.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/log_table.h"
#include "engine/scan_geometry.h"
#include "job_arguments.h"
#include "record/fractal_params.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kEveryPoint = 29;

double nanoseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// A point followed to where Brent's method on its pass starts sees it come round.
struct Orbit {
  float a = 0, b = 0;
  bool ends = false;          // a zero derivative, one past the table, an inexact 1 - x
  std::uint64_t seen_at = 0;  // the pass, 0 when it never comes round in the job
  std::uint64_t period = 0;   // passes
  double x = 0;               // at seen_at
  float sum = 0;              // at seen_at
};

class Follower {
 public:
  explicit Follower(const fast::FastJob& job) : job_(job) {}

  double rate(unsigned j, const Orbit& o) const { return job_.use_a[j] ? o.a : o.b; }

  Orbit follow(float a, float b) const {
    Orbit o{a, b};
    const std::uint64_t passes = std::uint64_t{job_.warmup_passes} + job_.iterations;
    std::unordered_map<double, std::uint64_t> first_seen;
    std::uint64_t looks_to_next_keep = 1, looks = 0;
    double kept = std::nan(""), x = job_.x0;
    float sum = 0;
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
      // The least period, from the first value that comes round at all; Brent's method may
      // see the repeat only some periods later.
      const auto [first, added] = first_seen.try_emplace(x, pass);
      if (!added && o.period == 0) o.period = pass - first->second;
      if (pass > 0 && x == kept) {
        o.seen_at = pass;
        o.x = x;
        o.sum = sum;
        return o;
      }
      if (pass > 0 && ++looks == looks_to_next_keep) {
        kept = x;
        looks_to_next_keep *= 2;
        looks = 0;
      }
      for (unsigned j = 1; j <= job_.seq_length; ++j) {
        const double r = rate(j, o);
        if (pass >= job_.warmup_passes) {
          const std::optional<float> v = fast::step_table_value(job_, r, x);
          if (!v) {
            o.ends = true;
            return o;
          }
          sum += *v;
        }
        x = fast::exact_logistic_step(r, x);
      }
    }
    return o;
  }

 private:
  const fast::FastJob& job_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<FractalParams> params = bench::job_from_arguments("replay_cost", argc, argv);
  if (!params) return 1;
  static LogTable table;
  build_log_table(table);
  const fast::FastJob job = fast::make_fast_job(exponent_settings_for(*params), table);
  const ScanSteps steps = scan_steps(*params);
  const Follower follower(job);
  const std::uint64_t passes = std::uint64_t{job.warmup_passes} + job.iterations;
  const unsigned length = job.seq_length;

  std::vector<float> all_a, all_b;
  std::vector<Orbit> replayable;
  for (std::uint32_t i = 0; i < kPictureWidth * kPictureHeight; i += kEveryPoint) {
    const float a = column_rate(steps, static_cast<std::uint16_t>(i % kPictureWidth));
    const float b = row_rate(steps, static_cast<std::uint16_t>(i / kPictureWidth));
    all_a.push_back(a);
    all_b.push_back(b);
    const Orbit o = follower.follow(a, b);
    // Cycles seen with a whole period still to go.
    if (!o.ends && o.seen_at > 0 && o.seen_at + o.period < passes) {
      replayable.push_back(o);
    }
  }

  double record_ns = 0, sum_ns = 0, values = 0, saved_steps = 0;
  std::vector<float> cycle;
  for (const Orbit& o : replayable) {
    const Clock::time_point start = Clock::now();
    cycle.clear();
    double y = o.x;
    for (std::uint64_t p = 0; p < o.period; ++p) {
      for (unsigned j = 1; j <= length; ++j) {
        const double r = follower.rate(j, o);
        cycle.push_back(*fast::step_table_value(job, r, y));
        y = fast::exact_logistic_step(r, y);
      }
    }
    const Clock::time_point recorded = Clock::now();
    // Seen in the warm-up, the rest of it only moves the orbit round the cycle.
    const bool in_warmup = o.seen_at < job.warmup_passes;
    const std::uint64_t phase = in_warmup ? (job.warmup_passes - o.seen_at) % o.period : 0;
    const std::uint64_t measured = in_warmup ? job.iterations : passes - o.seen_at;
    const float sum = fast::add_cycle_values(o.sum, cycle.data(), cycle.size(), phase * length,
                                             measured * length);
    sum_ns += nanoseconds_since(recorded);
    record_ns += std::chrono::duration<double, std::nano>(recorded - start).count();
    values += static_cast<double>(cycle.size());
    saved_steps += static_cast<double>((passes - o.seen_at - o.period) * length);
    if (std::isnan(sum)) std::printf("?");  // keeps the sum from being optimised away
  }

  // The kernel's own time per step on the same points, with too few iterations for it to look
  // for cycles (fewer than 4096 measured steps a point).
  FractalParams short_job = *params;
  short_job.iterations = static_cast<std::uint16_t>(std::max(1u, 4000 / length));
  const fast::FastJob stepping = fast::make_fast_job(exponent_settings_for(short_job), table);
  std::vector<float> exponents(all_a.size());
  std::vector<std::uint8_t> needs_literal(all_a.size());
  double kernel_ns = 0;
  for (int round = 0; round < 3; ++round) {  // the fastest of three: the first warms the caches
    const Clock::time_point start = Clock::now();
    fast::run_orbit_kernel(stepping, all_a.data(), all_b.data(), all_a.size(), exponents.data(),
                           needs_literal.data());
    const double ns = nanoseconds_since(start);
    kernel_ns = round == 0 ? ns : std::min(kernel_ns, ns);
  }
  const double step_ns = kernel_ns / (static_cast<double>(all_a.size()) *
                                      (stepping.warmup_passes + stepping.iterations) * length);

  const auto n = static_cast<double>(replayable.size());
  std::printf(
      "%zu of %zu points seen on a cycle by Brent's method, cycles of %.0f "
      "steps on average: recording %.0f ns a point (%.2f ns a value), adding up %.0f ns; the "
      "steps saved %.0f a point, %.0f ns at the kernel's %.3f ns a step (1 thread)\n",
      replayable.size(), all_a.size(), values / n, record_ns / n, record_ns / values, sum_ns / n,
      saved_steps / n, saved_steps / n * step_ns, step_ns);
  return 0;
}
