// Inputs that drive each rare path of the fast kernels, with a count that the path was taken
// and the literal engine's result, on every kernel. The halfway inputs come from
// bench/find_rounding_cases: on them the plain double-precision shortcut rounds the other way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/exact_arithmetic.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/path_counters.h"
#include "engine_fixture.h"
#include "support/prepared_engine.h"

namespace {

using engine_test::bits_of;
using engine_test::filled_log_table;
using engine_test::use_settings;
using fast::PathCounter;

constexpr float kInf = std::numeric_limits<float>::infinity();

struct PathCase {
  const char* name;
  const char* sequenz;
  float x0;
  std::uint16_t iterations;
  float a, b;
  PathCounter path;
  // The vector kernels take an exactly rounded derivative only when it may be inexact, so a
  // derivative halfway between singles is a rare path of theirs only for small x.
  bool portable_kernel_only = false;
  // The path must not be taken at all: the case belongs to every kernel's common path.
  bool never_taken = false;
};

const PathCase kCases[] = {
    // The first warm-up step is halfway in double, and the residual moves it. The first rate is
    // chaotic, so a step one unit off would change the result.
    {"step_corrected_chaotic", "A", 0x1.db392ep-1f, 1, 0x1.f5a872p+1f, 3.0f,
     PathCounter::kStepCorrected},
    {"step_corrected_1", "A", 0x1.41e922p-1f, 1, 0x1.c1a9bp+1f, 3.0f, PathCounter::kStepCorrected},
    {"step_corrected_2", "A", 0x1.a6a65ap-2f, 1, 0x1.88cc3cp+1f, 3.0f, PathCounter::kStepCorrected},
    {"step_corrected_3", "A", 0x1.aed64p-1f, 2, 0x1.d3044p+1f, 3.0f, PathCounter::kStepCorrected},
    // (a * 0.75) * 0.25 = 3 * 5592407 * 2^-25 exactly: a tie, which goes to the even single.
    {"step_tie", "A", 0.75f, 1, 5592407 * 0x1p-21f, 3.0f, PathCounter::kStepHalfwayKept},
    // x0 -> y -> x0 is an exact cycle of "AB", so the first measured derivative is at x0, where
    // it is halfway in double with a residual that moves it.
    {"derivative_corrected_1", "AB", 0x1.89cbd6p-20f, 1, 0x1.1e0948p+1f, 0x1.ca3cep-2f,
     PathCounter::kDerivativeCorrected, true},
    {"derivative_corrected_2", "AB", 0x1.27ffb6p-20f, 1, 0x1.4530cp+0f, 0x1.931036p-1f,
     PathCounter::kDerivativeCorrected, true},
    {"derivative_corrected_3", "AB", 0x1.33de56p-19f, 1, 0x1.1410ep+1f, 0x1.dac9ep-2f,
     PathCounter::kDerivativeCorrected, true},
    // x stays 0, so m is the rate; m * 4000 lies halfway between two indexes and goes to the
    // even one (62 and 188). The vector kernels round the index exactly on their fast path.
    {"index_tie_down", "A", 0.0f, 2, 0.015625f, 3.0f, PathCounter::kRunRedone, false, true},
    {"index_tie_up", "AB", 0.0f, 2, 0.046875f, 0.046875f, PathCounter::kRunRedone, false, true},
    // A short rate at its fixed point: every measured derivative lies exactly halfway between two
    // singles. The double is exact there, so the tie goes to the even single on the fast path.
    {"derivative_tie_exact", "A", 0.5f, 8, 0x1.9p+0f, 3.0f, PathCounter::kRunRedone, false, true},
    // An orbit that dies out: 1 - x stops being exact in double.
    {"tiny_x_from_small_rates", "AB", 0.5f, 20, 0.3f, 0.6f, PathCounter::kInexactOneMinusX},
    {"tiny_start", "A", 1e-20f, 1, 3.0f, 3.0f, PathCounter::kInexactOneMinusX},
    {"subnormal_start", "A", 1e-40f, 1, 3.0f, 3.0f, PathCounter::kInexactOneMinusX},
    {"subnormal_rate", "AB", 0.5f, 3, 1e-40f, 3.0f, PathCounter::kRateNotFast},
    {"infinite_rate", "AB", 0.5f, 3, 3.0f, kInf, PathCounter::kRateNotFast},
    {"nan_rate", "A", 0.5f, 3, std::numeric_limits<float>::quiet_NaN(), 3.0f,
     PathCounter::kRateNotFast},
    // Orbits that leave the unit interval and grow without bound.
    {"escaping_orbit", "AB", 0.5f, 3, 4.5f, 4.5f, PathCounter::kInexactOneMinusX},
    // A bounded orbit whose derivative still reaches past the table.
    {"derivative_past_table", "AB", 0.5f, 3, 0x1.dde308p+1f, -0x1.41114p-2f,
     PathCounter::kDerivativeOutsideTable},
    // x stays 0, so m is the rate: the last single whose m * 4000 rounds to the table's last
    // index, and the first one past it.
    {"derivative_last_entry", "A", 0.0f, 2, 0x1.00020cp+2f, 3.0f, PathCounter::kRunRedone, false,
     true},
    {"derivative_just_past_table", "A", 0.0f, 2, 0x1.00020ep+2f, 3.0f,
     PathCounter::kDerivativeOutsideTable},
    // x stays at 0.5 with rate 2, so the first measured derivative is exactly 0.
    {"zero_derivative", "AB", 0.5f, 5, 2.0f, 2.0f, PathCounter::kZeroDerivative},
    {"zero_rate", "A", 0.3f, 5, 0.0f, 3.0f, PathCounter::kRateNotFast},
};

class CorrectionPaths : public testing::TestWithParam<fast::KernelTarget> {
 protected:
  void TearDown() override { fast::select_kernel_target(fast::kBestKernel); }
};

TEST_P(CorrectionPaths, EachInputTakesItsPathAndEqualsTheLiteralEngine) {
  fast::select_kernel_target(GetParam().id);
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.name);
    use_settings(c.sequenz, c.x0, c.iterations);
    const fast::FastJob job = fast::make_fast_job(current_exponent_settings(), filled_log_table());
    // The point in every lane position of a group, beside ordinary points.
    std::vector<float> a(19, 3.7f), b(19, 3.1f), out(19);
    for (std::size_t i = 0; i < a.size(); i += 3) {
      a[i] = c.a;
      b[i] = c.b;
    }
    fast::reset_path_counts();
    fast::fast_exponents(job, a.data(), b.data(), a.size(), out.data());
    EXPECT_EQ(fast::last_kernel_target_run(), GetParam().id);
    const bool portable = GetParam().id == fast::kPortableKernel;
    if (c.never_taken) {
      EXPECT_EQ(fast::path_count(c.path), 0u) << "the path was taken";
    } else if (portable || !c.portable_kernel_only) {
      EXPECT_GT(fast::path_count(c.path), 0u) << "the path was not taken";
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(bits_of(out[i]), bits_of(lyapunov_exponent(a[i], b[i]))) << "lane " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, CorrectionPaths,
                         testing::ValuesIn(fast::runnable_kernel_targets()),
                         [](const testing::TestParamInfo<fast::KernelTarget>& test_info) {
                           return test_info.param.name;
                         });

// The halfway inputs really are ones the uncorrected shortcut gets wrong, so the test above
// would see a kernel that skipped the correction.
TEST(CorrectionPaths, PlainDoubleRoundingDiffersFromExtendedOnTheHalfwayInputs) {
  for (const PathCase& c : kCases) {
    if (c.path == PathCounter::kStepCorrected) {
      const double x = c.x0;
      const float shortcut = static_cast<float>((c.a * x) * (1.0 - x));
      const float extended = static_cast<float>((static_cast<long double>(c.a) * c.x0) *
                                                (1.0L - static_cast<long double>(c.x0)));
      EXPECT_NE(bits_of(shortcut), bits_of(extended)) << c.name;
      EXPECT_EQ(bits_of(static_cast<float>(fast::exact_logistic_step(c.a, x))), bits_of(extended))
          << c.name;
    }
    if (c.path == PathCounter::kDerivativeCorrected) {
      const double r = c.a;
      const float shortcut = static_cast<float>(r - (2.0 * r) * c.x0);
      const long double rl = c.a;
      const float extended = static_cast<float>(rl - (2.0L * rl) * static_cast<long double>(c.x0));
      EXPECT_NE(bits_of(shortcut), bits_of(extended)) << c.name;
      EXPECT_EQ(bits_of(static_cast<float>(fast::exact_derivative(c.a, c.x0))), bits_of(extended))
          << c.name;
    }
  }
}

}  // namespace
