// The kernel choice tests the processor itself: Highway's run-time library, whose loading costs
// milliseconds at every start, is not part of the programs. Here its choice is checked against
// Highway's own test of this machine.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/fast/orbit_kernel.h"

#if LYAPUNOV_TEST_WITH_HWY
#include <hwy/targets.h>
#endif

namespace {

TEST(KernelTargets, EveryVectorTargetReportedIsOneHighwaySupportsOnThisMachine) {
  const std::vector<fast::KernelTarget> targets = fast::runnable_kernel_targets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.back().id, fast::kPortableKernel) << "the portable kernel comes last";
#if !LYAPUNOV_TEST_WITH_HWY
  EXPECT_EQ(targets.size(), 1u) << "vector kernels without Highway";
  GTEST_SKIP() << "built without Highway: the portable kernel only";
#else
  ASSERT_GE(targets.size(), 2u) << "no vector kernel at all";
  const std::int64_t supported = hwy::SupportedTargets();
  for (std::size_t i = 0; i + 1 < targets.size(); ++i) {
    const fast::KernelTarget& target = targets[i];
    SCOPED_TRACE(target.name);
    EXPECT_EQ(std::popcount(static_cast<std::uint64_t>(target.id)), 1) << "one instruction set";
    EXPECT_NE(target.id & HWY_TARGETS, 0) << "not a target this build compiles";
    EXPECT_NE(target.id & supported, 0) << "not a target Highway finds on this processor";
    EXPECT_EQ(target.name, hwy::TargetName(target.id));
    // Highway numbers its targets best first.
    if (i > 0) {
      EXPECT_GT(target.id, targets[i - 1].id) << "not in order, best first";
    }
  }
#if HWY_ARCH_X86
  // Nor is the processor test stricter than Highway's: each instruction set the kernels are
  // written for that the build compiles and this processor has is offered.
  for (const std::int64_t written_for : {HWY_AVX3, HWY_AVX2, HWY_SSE4, HWY_SSSE3}) {
    if ((written_for & HWY_TARGETS & supported) == 0) continue;
    SCOPED_TRACE(hwy::TargetName(written_for));
    bool offered = false;
    for (const fast::KernelTarget& target : targets) offered = offered || target.id == written_for;
    EXPECT_TRUE(offered);
  }
#endif
#endif
}

}  // namespace
