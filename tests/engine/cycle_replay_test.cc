// Points finished on the cycle their orbit reaches, against the literal engine, on every kernel:
// cycles met in the warm-up or only in the measured steps, short and long ones, cycles through
// a zero derivative, orbits that never repeat, and rates and start values far from the domain.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/path_counters.h"
#include "engine_fixture.h"
#include "support/prepared_engine.h"

namespace {

using engine_test::filled_log_table;
using engine_test::use_settings;

struct CycleJob {
  std::string name;
  std::string sequenz;
  float x0;
  std::uint16_t iterations;
  float a_low, a_high, b_low, b_high;  // the rates: a grid over this rectangle
  bool replays;                        // whether some point must be finished on its cycle
  bool long_cycles = false;            // whether some must be on a cycle the latest run starts miss
};

struct Points {
  std::vector<float> a, b, literal;
};

// A 24 x 24 grid over the job's rectangle, with the literal exponents.
Points points_of(const CycleJob& job) {
  constexpr unsigned kSide = 24;
  Points p;
  for (unsigned i = 0; i < kSide; ++i) {
    for (unsigned j = 0; j < kSide; ++j) {
      p.a.push_back(job.a_low + (job.a_high - job.a_low) * static_cast<float>(j) / kSide);
      p.b.push_back(job.b_low + (job.b_high - job.b_low) * static_cast<float>(i) / kSide);
    }
  }
  use_settings(job.sequenz, job.x0, job.iterations);
  p.literal.resize(p.a.size());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < 4; ++t) {
    pool.emplace_back([&, t] {
      for (std::size_t i = t; i < p.a.size(); i += 4) {
        p.literal[i] = lyapunov_exponent(p.a[i], p.b[i]);
      }
    });
  }
  for (auto& thread : pool) thread.join();
  return p;
}

const std::vector<CycleJob>& cycle_jobs() {
  static const std::vector<CycleJob> jobs = {
      {"stable_orbits_repeating_in_the_warm_up", "AB", 0.5f, 2100, 2.5f, 3.2f, 2.5f, 3.2f, true},
      {"long_sequence_repeating_after_the_warm_up", "ABBABAABBAABABBABAAB", 0.5f, 300, 2.5f, 3.4f,
       3.4f, 4.0f, true},
      {"edge_of_chaos_with_long_cycles", "AABAB", 0.5f, 1000, 3.4f, 4.0f, 3.4f, 4.0f, true},
      // Cycles of some thousand steps, most longer than the latest run starts reach, seen with
      // few or many passes still to go.
      {"cycles_of_thousands_of_steps_at_2000", "ABBABAABBAABABBABAAB", 0.5f, 2000, 2.5f, 3.4f, 3.4f,
       4.0f, true, true},
      {"cycles_of_thousands_of_steps_at_9000", "ABBABAABBAABABBABAAB", 0.5f, 9000, 2.5f, 3.4f, 3.4f,
       4.0f, true, true},
      {"long_cycles_of_a_short_sequence", "AABAB", 0.5f, 12000, 3.4f, 4.0f, 3.4f, 4.0f, true, true},
      {"chaos", "AB", 0.5f, 2100, 3.9f, 4.0f, 3.9f, 4.0f, false},
      {"cycle_through_a_zero_derivative", "AB", 0.5f, 2100, 1.99f, 2.01f, 1.99f, 2.01f, true},
      {"orbit_resting_at_zero", "AB", 0.0f, 2100, 0.1f, 3.9f, 0.1f, 3.9f, true},
      {"rates_below_one_dying_out", "ABB", 0.5f, 1400, 0.05f, 1.0f, 0.05f, 1.0f, false},
      {"rates_past_the_domain", "BA", 0.5f, 2100, -2.0f, 5.0f, -2.0f, 5.0f, false},
      {"start_off_the_interval", "AB", 1.25f, 2100, 2.5f, 3.6f, 2.5f, 3.6f, false},
  };
  return jobs;
}

// Each job's points with their literal exponents, made once for all kernels.
const std::vector<Points>& reference_points() {
  static const std::vector<Points> points = [] {
    std::vector<Points> made;
    for (const CycleJob& job : cycle_jobs()) made.push_back(points_of(job));
    return made;
  }();
  return points;
}

class CycleReplay : public testing::TestWithParam<fast::KernelTarget> {
 protected:
  void TearDown() override { fast::select_kernel_target(fast::kBestKernel); }
};

TEST_P(CycleReplay, EveryPointEqualsTheLiteralEngineBitForBit) {
  const fast::KernelTarget target = GetParam();
  fast::select_kernel_target(target.id);
  for (const CycleJob& job : cycle_jobs()) {
    SCOPED_TRACE(job.name);
    const Points& p = reference_points()[static_cast<std::size_t>(&job - cycle_jobs().data())];
    use_settings(job.sequenz, job.x0, job.iterations);
    const fast::FastJob fast_job =
        fast::make_fast_job(current_exponent_settings(), filled_log_table());
    fast::reset_path_counts();
    std::vector<float> out(p.a.size());
    constexpr std::size_t kQuarterRow = 160;
    for (std::size_t start = 0; start < out.size(); start += kQuarterRow) {
      const std::size_t count = std::min(kQuarterRow, out.size() - start);
      fast::fast_exponents(fast_job, &p.a[start], &p.b[start], count, &out[start]);
    }
    unsigned mismatches = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (std::bit_cast<std::uint32_t>(out[i]) != std::bit_cast<std::uint32_t>(p.literal[i]) &&
          ++mismatches <= 5) {
        ADD_FAILURE() << target.name << ": a " << p.a[i] << " b " << p.b[i] << ": fast " << out[i]
                      << ", literal " << p.literal[i];
      }
    }
    EXPECT_EQ(mismatches, 0u);
    if (job.replays) {
      EXPECT_GT(fast::path_count(fast::PathCounter::kCycleReplayed), 0u) << target.name;
    }
    if (job.long_cycles) {
      EXPECT_GT(fast::path_count(fast::PathCounter::kLongCycleReplayed), 0u) << target.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, CycleReplay,
                         testing::ValuesIn(fast::runnable_kernel_targets()),
                         [](const testing::TestParamInfo<fast::KernelTarget>& param) {
                           return param.param.name;
                         });

}  // namespace
