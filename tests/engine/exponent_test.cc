#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine_fixture.h"
#include "support/prepared_engine.h"

namespace {

using engine_test::bits_of;
using engine_test::filled_log_table;
using engine_test::use_settings;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(ExponentSettings, DerivedFromTheParameterRecord) {
  FractalParams params;
  params.sequenz = "AbaXB";
  params.growth_rate = 0.25f;
  params.iterations = 321;
  const ExponentSettings s = exponent_settings_for(params);
  EXPECT_EQ(s.seq_length, 5);
  const bool expected_use_a[] = {true, false, true, false, false};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.use_a[i], expected_use_a[i - 1]) << "position " << i;
  EXPECT_EQ(s.x0, 0.25f);
  EXPECT_EQ(s.iterations, 321);
  EXPECT_EQ(bits_of(s.inv_ln2), 0x3FB8AA3Bu);
  EXPECT_EQ(bits_of(s.zero_derivative_value), 0xC6AC14EEu);
  prepare_exponent_settings(params);
  EXPECT_EQ(current_exponent_settings(), s) << "the settings lyapunov_exponent reads";
}

TEST(ExponentSettings, SequenceLongerThanTheRecordAllowsIsCut) {
  FractalParams params;
  params.sequenz = std::string(kMaxSequenzChars, 'B') + "AAAA";
  EXPECT_EQ(exponent_settings_for(params).seq_length, kMaxSequenzChars);
}

struct PointCase {
  const char* name;
  float a;
  float b;
  float x0;
  const char* sequenz;
  std::uint16_t iterations;
  float expected;
};

// Exact results; a NaN-free float compare, so -0 and +0 are not told apart here.
const PointCase kPointCases[] = {
    // x sits on 0.5 through the warm-up: the first derivative is exactly 0.
    {"fixed_point_one_half", 2.0f, 2.0f, 0.5f, "AB", 10, -22026.46484375f},
    // The first measured step uses rate 0.
    {"rate_zero_first", 0.0f, 3.0f, 0.3f, "AB", 10, -22026.46484375f},
    // x stays 0: m = 0.5, k = 2000, whose entry belongs to 0.50025934, not to 0.5.
    {"half_rate_from_zero", 0.5f, 0.5f, 0.0f, "A", 1, -0.99925184f},
    // m = 1, k = 4000: positive although log2 1 = 0.
    {"unit_rate_from_zero", 1.0f, 1.0f, 0.0f, "A", 1, 0.00032191561f},
    // m = 4, k = 16000: the last entry of the table.
    {"rate_four_from_zero", 4.0f, 4.0f, 0.0f, "A", 1, 2.0003457f},
    // No measured step: the average is never formed and the result is its start, 0.
    {"zero_iterations", 3.7f, 3.1f, 0.5f, "AB", 0, 0.0f},
    // No sequence: no warm-up, no measured step, no division by the length.
    {"empty_sequence", 3.7f, 3.1f, 0.5f, "", 100, 0.0f},
    // Outside the rates' domain the orbit escapes; the table is never read past its end.
    {"rate_above_four", 4.1f, 4.1f, 0.0f, "A", 1, kInfinity},
    {"rate_blows_up_orbit", 5.0f, 5.0f, 0.3f, "A", 50, kInfinity},
    {"negative_rate", -3.0f, -3.0f, 0.3f, "AB", 50, kInfinity},
    {"start_above_one", 1.0f, 1.0f, 2.0f, "A", 10, kInfinity},
    {"start_not_a_number", 3.0f, 3.0f, std::numeric_limits<float>::quiet_NaN(), "A", 10, kInfinity},
    {"rates_not_a_number", std::numeric_limits<float>::quiet_NaN(),
     std::numeric_limits<float>::quiet_NaN(), 0.5f, "AB", 10, kInfinity},
};

class PointResult : public testing::TestWithParam<PointCase> {};

TEST_P(PointResult, IsExact) {
  const PointCase& c = GetParam();
  use_settings(c.sequenz, c.x0, c.iterations);
  const float result = lyapunov_exponent(c.a, c.b);
  EXPECT_EQ(bits_of(result), bits_of(c.expected)) << result;
}

INSTANTIATE_TEST_SUITE_P(Exponent, PointResult, testing::ValuesIn(kPointCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Exponent, StableOrbitMeasuredThroughTheDriftedTable) {
  use_settings("A", 0.5f, 100);
  EXPECT_NEAR(lyapunov_exponent(3.2f, 3.2f), -1.31959f, 5e-6f);

  // The same orbit measured with logarithms of the undrifted arguments lands elsewhere, so the
  // drift is what the first result shows.
  static LogTable direct;
  for (std::size_t i = 0; i < kLogTableEntries; ++i) {
    direct.entry[i] = static_cast<float>(std::log((i + 1) * 0.00025L));
  }
  use_settings("A", 0.5f, 100, direct);
  EXPECT_NEAR(lyapunov_exponent(3.2f, 3.2f), -1.31955f, 5e-6f);
}

TEST(Exponent, EveryLetterOtherThanAUsesRateB) {
  const float a = 3.83f, b = 2.9f;
  use_settings("AB", 0.4f, 200);
  const float reference = lyapunov_exponent(a, b);
  for (const char* sequenz : {"ab", "Ab", "AX", "a7"}) {
    use_settings(sequenz, 0.4f, 200);
    EXPECT_EQ(bits_of(lyapunov_exponent(a, b)), bits_of(reference)) << sequenz;
  }
  use_settings("BA", 0.4f, 200);
  EXPECT_NE(bits_of(lyapunov_exponent(a, b)), bits_of(reference));
}

TEST(Exponent, SameInputsGiveTheSameResult) {
  use_settings("AABAB", 0.5f, 300);
  const float first = lyapunov_exponent(3.6f, 3.9f);
  lyapunov_exponent(2.1f, 3.3f);
  EXPECT_EQ(bits_of(lyapunov_exponent(3.6f, 3.9f)), bits_of(first));
}

// x after `steps` steps of the map at rate r.
float orbit_after(float r, float x, int steps) {
  for (int i = 0; i < steps; ++i) {
    x = static_cast<float>((static_cast<long double>(r) * x) * (1.0L - x));
  }
  return x;
}

struct WarmupCase {
  int seq_length;
  int warmup_steps;
};

// A sequence of L letters "B" follows the same chaotic orbit as "B", but warms up for
// (500 div L) * L steps and measures L steps per pass. Starting it 500 - warmup_steps steps
// further along the orbit lines its measured steps up with those of "B" over L passes.
TEST(Exponent, WarmupRunsWholePassesOfTheSequence) {
  const WarmupCase cases[] = {{1, 500}, {3, 498}, {7, 497}, {18, 486}, {20, 500}};
  const float rate = 3.91f;
  const float start = 0.3f;
  for (const WarmupCase& c : cases) {
    SCOPED_TRACE(c.seq_length);
    use_settings("B", start, static_cast<std::uint16_t>(c.seq_length));
    const float one_letter = lyapunov_exponent(0.0f, rate);
    const float shifted_start = orbit_after(rate, start, 500 - c.warmup_steps);
    use_settings(std::string(static_cast<std::size_t>(c.seq_length), 'B'), shifted_start, 1);
    EXPECT_EQ(bits_of(lyapunov_exponent(0.0f, rate)), bits_of(one_letter));
    // One warm-up step more or less is visible on this orbit.
    use_settings(std::string(static_cast<std::size_t>(c.seq_length), 'B'),
                 orbit_after(rate, shifted_start, 1), 1);
    EXPECT_NE(bits_of(lyapunov_exponent(0.0f, rate)), bits_of(one_letter));
  }
}

// From x = 0 the derivative is the rate itself, so m * 4000 can be put on a half exactly.
TEST(Exponent, IndexRoundsHalvesToEven) {
  const LogTable& table = filled_log_table();
  const long double inv_ln2 = 1.0L / std::log(2.0L);
  struct {
    float m;
    std::size_t k;
  } const cases[] = {{0.015625f, 62}, {0.046875f, 188}, {0.0003f, 1}, {0.5f, 2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    use_settings("A", 0.0f, 1);
    const float expected = static_cast<float>(
        table.entry[c.k] * static_cast<long double>(static_cast<float>(inv_ln2)));
    EXPECT_EQ(bits_of(lyapunov_exponent(c.m, c.m)), bits_of(expected));
  }
}

// m * 4000 up to 16000.5 still rounds to the last entry; the next single above escapes.
TEST(Exponent, LastEntryBoundary) {
  float m = 4.000125f;
  while (static_cast<long double>(m) * 4000 > 16000.5L) m = std::nextafter(m, 0.0f);
  use_settings("A", 0.0f, 1);
  EXPECT_EQ(lyapunov_exponent(m, m), 2.0003457f);
  const float above = std::nextafter(m, 5.0f);
  EXPECT_EQ(lyapunov_exponent(above, above), kInfinity);
}

}  // namespace
