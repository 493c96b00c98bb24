// Adding a cycle's values many cycles at a time against adding them one by one, as the orbit does.
#include "engine/fast/cycle_sum.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/fast/fast_job.h"
#include "engine_fixture.h"

namespace {

float one_by_one(float sum, const std::vector<float>& values, std::size_t phase,
                 std::uint64_t steps) {
  for (std::uint64_t s = 0; s < steps; ++s) {
    sum += values[phase];
    phase = phase + 1 == values.size() ? 0 : phase + 1;
  }
  return sum;
}

struct Case {
  std::string name;
  std::vector<float> values;
  float sum;
  std::size_t phase;
  std::uint64_t steps;
  bool batches;  // whether whole cycles must have been added at once
  bool ties;     // whether a cycle with a value halfway between two units of some binade must
                 // have changed the parity of the sum, so that the next did not add the same
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CycleSum : public testing::TestWithParam<Case> {};

TEST_P(CycleSum, EqualsTheValuesAddedOneByOne) {
  const Case& c = GetParam();
  fast::CycleSumCounts counts;
  const float sum =
      fast::add_cycle_values(c.sum, c.values.data(), c.values.size(), c.phase, c.steps, &counts);
  const float expected = one_by_one(c.sum, c.values, c.phase, c.steps);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(sum), std::bit_cast<std::uint32_t>(expected))
      << sum << " against " << expected;
  EXPECT_EQ(counts.batches > 0, c.batches) << counts.batches << " batches";
  if (c.ties) {
    EXPECT_GT(counts.ties, 0u);
  }
}

// 2^-10 * 1.5 is halfway between two units of the binade [2^13, 2^14), whose unit is 2^-10.
constexpr float kHalfwayAt8192 = 0x1.8p-10f;

INSTANTIATE_TEST_SUITE_P(
    Table, CycleSum,
    testing::Values(
        Case{"falling_sum_of_a_short_cycle", {-0.7f, -1.3f}, 0.0f, 0, 1'000'000, true, false},
        Case{"rising_sum_from_an_odd_phase", {0.3f, 1.1f, -0.2f}, 0.0f, 2, 999'999, true, false},
        Case{"no_whole_cycle", {-0.7f, -1.3f, 0.1f}, 5.0f, 1, 2, false, false},
        Case{"no_step", {-0.7f}, 5.0f, 0, 0, false, false},
        Case{"sum_through_zero", {1.0e-3f, 2.5e-3f}, -40.0f, 0, 200'000, true, false},
        Case{"cycle_adding_nothing", {0.5f, -0.5f}, 1000.0f, 0, 10'000'001, true, false},
        Case{"values_below_the_sums_unit", {1e-9f, -3e-9f}, 1e30f, 0, 5'000'000, true, false},
        Case{"negative_sum_rising_to_zero", {0.25f, 0.5f}, -30000.0f, 1, 160'000, true, false},
        Case{"subnormal_start", {1e-41f, 2e-41f}, 1e-42f, 0, 100'000, true, false},
        Case{"halfway_value_in_one_binade", {1.0f, kHalfwayAt8192}, 8000.0f, 0, 2'000, true, false},
        Case{"halfway_values_from_an_odd_sum",
             {kHalfwayAt8192, 0.25f, kHalfwayAt8192},
             8192.0f + 0x1p-10f,
             0,
             300'000,
             true,
             true},
        // At 2^25 the unit is 4 above and 2 below: these values no longer move the sum.
        Case{"sum_stuck_at_a_power_of_two",
             {0.9f, 1.5f, -1.0f},
             0x1p25f,
             0,
             30'000'000,
             true,
             false},
        Case{"sum_leaving_a_power_of_two_downwards", {0.9f, -1.2f}, 0x1p25f, 0, 1'000, true, false},
        Case{"sum_crossing_a_binade_edge", {0.9f, 0.2f}, 16383.0f, 0, 4'000, true, false},
        // Rising to 1024 and then across its edge and back, cycle after cycle.
        Case{"slow_cycle_caught_at_an_edge", {1e-4f, -0.5e-4f}, 1023.5f, 0, 400'000, true, false},
        // Two units of 2^-10 above 8192, falling 0.6 of a unit a step: below 8192 the unit halves.
        Case{"sum_falling_below_a_binade",
             {-0.6f * 0x1p-10f},
             8192.0f + 0x1p-9f,
             0,
             10,
             true,
             false},
        // Past the largest single: infinity, which no value moves.
        Case{"near_the_largest_single", {3e37f, 3e37f}, 3e38f, 0, 100, true, false}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

// Random cycles of the values the orbits really add (the base-2 log table) and of values with
// few significant bits, which land halfway between two units of some binade often: every sum
// equals the one added value by value, and the search does meet halfway values and batches.
TEST(CycleSumSearch, RandomCyclesAndSumsEqualTheValuesAddedOneByOne) {
  const fast::FastJob job =
      fast::make_fast_job(exponent_settings_for(FractalParams{}), engine_test::filled_log_table());
  std::mt19937_64 rng(0xc1c1e);
  auto pick = [&](std::uint64_t n) {
    return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng);
  };
  fast::CycleSumCounts all;
  unsigned mismatches = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    std::vector<float> values(1 + pick(trial % 4 == 0 ? 200 : 12));
    const bool coarse = trial % 2 == 1;
    for (float& v : values) {
      // Multiples of 2^-6 up to +-4 are halfway between two units in some binade of the sum.
      v = coarse ? static_cast<float>(static_cast<int>(pick(513)) - 256) / 64.0f
                 : job.log2_table[pick(kLogTableEntries)];
    }
    const float starts[] = {0.0f, -0.0f, 1.5f, -700.25f, 123456.0f, 1e-39f};
    const float start = starts[pick(std::size(starts))];
    const std::size_t phase = pick(values.size());
    const std::uint64_t steps = pick(trial % 8 == 0 ? 200'000 : 5'000);
    fast::CycleSumCounts counts;
    const float sum =
        fast::add_cycle_values(start, values.data(), values.size(), phase, steps, &counts);
    const float expected = one_by_one(start, values, phase, steps);
    if (std::bit_cast<std::uint32_t>(sum) != std::bit_cast<std::uint32_t>(expected) &&
        ++mismatches <= 5) {
      ADD_FAILURE() << "trial " << trial << ": " << sum << " against " << expected;
    }
    all.batches += counts.batches;
    all.ties += counts.ties;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(all.batches, 1000u);
  EXPECT_GT(all.ties, 100u);
}

// The binades a sum passes through, added value by value: each time its exponent field changes.
unsigned binades_entered(float sum, const std::vector<float>& values, std::uint64_t steps) {
  unsigned entered = 1;
  std::uint32_t field = std::bit_cast<std::uint32_t>(sum) >> 23;
  for (std::uint64_t s = 0; s < steps; ++s) {
    sum += values[s % values.size()];
    const std::uint32_t now = std::bit_cast<std::uint32_t>(sum) >> 23;
    entered += now != field ? 1 : 0;
    field = now;
  }
  return entered;
}

// Values are worked out one at a time only on the way through a binade: a cycle's walk to see
// whole cycles fit, the values between binades, and cycles that no binade holds (a small sum, a
// cycle that swings far). The rest go in whole cycles or along the kept partial sums.
TEST(CycleSumWalks, FewValuesOneAtATime) {
  struct Drift {
    const char* name;
    std::vector<float> values;
    float start;
    std::uint64_t steps;
  };
  const Drift drifts[] = {
      {"short_cycle_falling_from_zero", {-0.7f, -1.3f}, 0.0f, 1'000'000},
      {"long_cycle_rising_from_zero", std::vector<float>(300, 0.01f), 0.0f, 3'000'000},
      {"cycle_swinging_far_each_time", {9.0f, -9.01f, 4.0f, -4.0f}, -20.0f, 2'000'000},
      {"long_cycle_a_few_to_a_binade", std::vector<float>(1999, -0.37f), -900.0f, 40'000},
  };
  for (const Drift& drift : drifts) {
    fast::CycleSumCounts counts;
    const float sum = fast::add_cycle_values(drift.start, drift.values.data(), drift.values.size(),
                                             0, drift.steps, &counts);
    EXPECT_EQ(sum, one_by_one(drift.start, drift.values, 0, drift.steps)) << drift.name;
    EXPECT_GT(counts.batches, 0u) << drift.name;
    // A binade takes about two cycles' values one at a time: the cycle whole cycles need to
    // fit, and one that changes the parity of the sum; a few more go while the sum is tiny.
    const std::uint64_t binades = binades_entered(drift.start, drift.values, drift.steps);
    EXPECT_LE(counts.values_walked, 2 * drift.values.size() * binades + 64)
        << drift.name << ", " << binades << " binades";
    // Each partial sum read back is a value not worked out at all: at most one cycle a walk.
    EXPECT_LE(counts.values_read, counts.values_walked) << drift.name;
  }
}

}  // namespace
