// How much of a job's orbit steps come after the orbit repeats, and so could be replayed from
// the steps before instead of computed: per point, the orbit's value at the start of each pass
// through the sequence, until a value comes round again. From there on every pass repeats an
// earlier one, bit for bit, as the literal engine computes them.
//   orbit_repeats AMIN AMAX BMIN BMAX SEQUENCE GROWTH_RATE ITERATIONS
// Points whose exponent the engine ends early (a derivative of exactly 0, an orbit that
// escapes) are counted with their whole orbit; in the pictures measured here they are rare.
//
// It also says how many steps would still have to be stepped if finishing a point on its cycle
// cost nothing at all, by when a detector sees the repeat: at once; by Brent's method on the
// values at pass starts, or at the starts of the kernels' runs of passes; and by comparing with
// the latest 8 run starts, as the vector kernels do. That bounds what any replay can gain.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/scan_geometry.h"
#include "job_arguments.h"
#include "record/fractal_params.h"

namespace {

// S((r * x) * (1 - x)), as the literal engine steps the orbit.
float logistic_step(float r, float x) {
  const long double rl = r;
  const long double xl = x;
  return static_cast<float>((rl * xl) * (1.0L - xl));
}

// Where an orbit first comes round again, in passes through the sequence.
struct OrbitRepeat {
  bool repeats = false;
  std::uint32_t transient_passes = 0;  // passes before the cycle starts
  std::uint32_t period_passes = 0;
  bool operator==(const OrbitRepeat&) const = default;
};

// The pass at which each value at the start of a pass was first seen, for one point at a time:
// an open-addressed table whose entries count as empty unless stamped with the current point.
class FirstSeen {
 public:
  explicit FirstSeen(std::uint32_t passes) {
    std::size_t size = 1;
    while (size < 2 * static_cast<std::size_t>(passes)) size *= 2;
    slots_.resize(size);
  }
  void next_point() { ++point_; }
  // The pass where `value` was seen first; records `pass` if it is new.
  std::uint32_t find_or_add(float value, std::uint32_t pass) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = (bits * 0x9E3779B1u) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.point != point_) {
        slot = Slot{point_, bits, pass};
        return pass;
      }
      if (slot.bits == bits) return slot.pass;
    }
  }

 private:
  struct Slot {
    std::uint64_t point = 0;
    std::uint32_t bits = 0;
    std::uint32_t pass = 0;
  };
  std::vector<Slot> slots_;
  std::uint64_t point_ = 0;
};

OrbitRepeat orbit_repeat(const ExponentSettings& s, std::uint32_t passes, float a, float b,
                         FirstSeen& first_seen) {
  first_seen.next_point();
  float x = s.x0;
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    const std::uint32_t seen = first_seen.find_or_add(x, pass);
    if (seen != pass) return OrbitRepeat{true, seen, pass - seen};
    for (unsigned j = 1; j <= s.seq_length; ++j) x = logistic_step(s.use_a[j] ? a : b, x);
  }
  return OrbitRepeat{};
}

// The same by the plainest means, a search of all values seen so far, to check the table on.
OrbitRepeat orbit_repeat_by_search(const ExponentSettings& s, std::uint32_t passes, float a,
                                   float b) {
  std::map<std::uint32_t, std::uint32_t> first_pass_of_bits;
  float x = s.x0;
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const auto [seen, added] = first_pass_of_bits.try_emplace(bits, pass);
    if (!added) return OrbitRepeat{true, seen->second, pass - seen->second};
    for (unsigned j = 1; j <= s.seq_length; ++j) x = logistic_step(s.use_a[j] ? a : b, x);
  }
  return OrbitRepeat{};
}

// The pass (counted from the first warm-up pass) at which Brent's method, looking every
// `every` passes, sees the repeat: the value is compared with one kept at 1, 2, 4, 8, ... looks,
// which matches once the kept one is on the cycle and a whole number of periods back.
std::uint32_t seen_by_brent(const OrbitRepeat& r, std::uint32_t every, std::uint32_t passes) {
  std::uint64_t kept = 0, looks_to_next_keep = 1, looks = 0;
  for (std::uint64_t pass = every; pass < passes; pass += every) {
    if (kept >= r.transient_passes && (pass - kept) % r.period_passes == 0) {
      return static_cast<std::uint32_t>(pass);
    }
    if (++looks == looks_to_next_keep) {
      kept = pass;
      looks_to_next_keep *= 2;
      looks = 0;
    }
  }
  return passes;
}

// The same for a comparison with the values at the latest `remembered` looks.
std::uint32_t seen_by_latest(const OrbitRepeat& r, std::uint32_t every, std::uint32_t remembered,
                             std::uint32_t passes) {
  for (std::uint64_t pass = every; pass < passes; pass += every) {
    for (std::uint64_t back = 1; back <= remembered && back * every <= pass; ++back) {
      if (pass - back * every >= r.transient_passes && (back * every) % r.period_passes == 0) {
        return static_cast<std::uint32_t>(pass);
      }
    }
  }
  return passes;
}

// Detectors of a repeat, as in the comment at the top.
enum Detector { kAtOnce, kBrentOnPasses, kBrentOnRuns, kLatestRuns, kDetectors };
constexpr const char* kDetectorNames[kDetectors] = {
    "at once", "by Brent's method on the pass starts", "by Brent's method on the run starts",
    "by the latest 8 run starts (the kernels' way)"};

// One point in this many is also found by the plain search.
constexpr unsigned kCheckEvery = 101;

// The warm-up and the measured passes: the engine steps the orbit alike in both.
std::uint32_t passes_per_point(const ExponentSettings& s) {
  return static_cast<std::uint32_t>(kWarmupBudget / s.seq_length + s.iterations);
}

struct Totals {
  std::uint64_t points = 0;
  std::uint64_t repeating_points = 0;
  std::uint64_t transient_passes = 0;  // of the repeating points
  std::uint64_t period_passes = 0;
  std::uint64_t passes_after_repeat = 0;
  std::uint64_t points_checked = 0;
  std::uint64_t points_found_otherwise = 0;       // by the plain search
  std::uint64_t passes_stepped[kDetectors] = {};  // up to where each detector sees the repeat

  void add(const Totals& other) {
    for (int d = 0; d < kDetectors; ++d) passes_stepped[d] += other.passes_stepped[d];
    points += other.points;
    repeating_points += other.repeating_points;
    transient_passes += other.transient_passes;
    period_passes += other.period_passes;
    passes_after_repeat += other.passes_after_repeat;
    points_checked += other.points_checked;
    points_found_otherwise += other.points_found_otherwise;
  }
};

Totals measure_picture(const FractalParams& params) {
  const ExponentSettings settings = exponent_settings_for(params);
  const ScanSteps steps = scan_steps(params);
  const std::uint32_t passes = passes_per_point(settings);
  const std::uint32_t passes_per_run = std::max(1u, fast::kStepsPerRun / settings.seq_length);
  std::atomic<unsigned> next_row{0};
  const unsigned thread_count = std::max(1u, std::thread::hardware_concurrency());
  std::vector<Totals> totals(thread_count);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      FirstSeen first_seen(passes);
      Totals& mine = totals[t];
      for (unsigned y; (y = next_row++) < kPictureHeight;) {
        const float b = row_rate(steps, static_cast<std::uint16_t>(y));
        for (std::uint16_t x = 0; x < kPictureWidth; ++x) {
          const float a = column_rate(steps, x);
          const OrbitRepeat found = orbit_repeat(settings, passes, a, b, first_seen);
          ++mine.points;
          if ((y * kPictureWidth + x) % kCheckEvery == 0) {
            ++mine.points_checked;
            if (orbit_repeat_by_search(settings, passes, a, b) != found) {
              ++mine.points_found_otherwise;
            }
          }
          if (!found.repeats) {
            for (auto& stepped : mine.passes_stepped) stepped += passes;
            continue;
          }
          mine.passes_stepped[kAtOnce] += found.transient_passes + found.period_passes;
          mine.passes_stepped[kBrentOnPasses] += seen_by_brent(found, 1, passes);
          mine.passes_stepped[kBrentOnRuns] += seen_by_brent(found, passes_per_run, passes);
          mine.passes_stepped[kLatestRuns] +=
              seen_by_latest(found, passes_per_run, fast::kRunStartsRemembered, passes);
          ++mine.repeating_points;
          mine.transient_passes += found.transient_passes;
          mine.period_passes += found.period_passes;
          mine.passes_after_repeat += passes - (found.transient_passes + found.period_passes);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Totals all;
  for (const Totals& part : totals) all.add(part);
  return all;
}

}  // namespace

int main(int argument_count, char** arguments) {
  const std::optional<FractalParams> job =
      bench::job_from_arguments("orbit_repeats", argument_count, arguments);
  if (!job) return 1;
  const FractalParams& params = *job;

  const Totals totals = measure_picture(params);
  const double length = static_cast<double>(params.sequenz.size());
  const double passes = static_cast<double>(passes_per_point(exponent_settings_for(params)));
  const double repeating = static_cast<double>(totals.repeating_points);
  std::printf("points whose orbit repeats: %.1f %% of %llu",
              100.0 * repeating / static_cast<double>(totals.points),
              static_cast<unsigned long long>(totals.points));
  if (totals.repeating_points != 0) {
    std::printf(", their average transient %.0f steps and period %.1f steps",
                length * static_cast<double>(totals.transient_passes) / repeating,
                length * static_cast<double>(totals.period_passes) / repeating);
  }
  std::printf("\nsteps after the orbit repeats: %.1f %% of %.0f M (%.0f a point)\n",
              100.0 * static_cast<double>(totals.passes_after_repeat) /
                  (passes * static_cast<double>(totals.points)),
              length * passes * static_cast<double>(totals.points) / 1e6, length * passes);
  std::printf("steps still stepped if a point were finished free of cost when its repeat is seen:");
  for (int d = 0; d < kDetectors; ++d) {
    std::printf("%s %s %.1f %%", d == 0 ? "" : ",", kDetectorNames[d],
                100.0 * static_cast<double>(totals.passes_stepped[d]) /
                    (passes * static_cast<double>(totals.points)));
  }
  std::printf("\n");
  std::printf("checked against a plain search on %llu points: %s\n",
              static_cast<unsigned long long>(totals.points_checked),
              totals.points_found_otherwise == 0 ? "the same on all" : "DIFFERENT");
  return totals.points_found_otherwise == 0 ? 0 : 2;
}
