// One group of orbits followed side by side, as the fast path and the careful step change it:
// x and the running sums in vectors, the rates and the statuses lane by lane.
#if defined(LYAPUNOV_ENGINE_FAST_VECTOR_GROUP_ORBITS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LYAPUNOV_ENGINE_FAST_VECTOR_GROUP_ORBITS_INL_H_
#undef LYAPUNOV_ENGINE_FAST_VECTOR_GROUP_ORBITS_INL_H_
#else
#define LYAPUNOV_ENGINE_FAST_VECTOR_GROUP_ORBITS_INL_H_
#endif

#include <cstddef>
#include <cstdint>

#include "engine/fast/fast_job.h"
#include "engine/fast/vector_lanes.h"
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace fast {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
namespace {

static_assert(HWY_MAX_BYTES / sizeof(double) <= kMaxLanes, "lane buffers too small");

// Lanes that are not real points, or no longer active, run on the idle orbit (vector_lanes.h).
template <class D>
struct GroupOrbits {
  explicit GroupOrbits(const FastJob& fast_job)
      : job(fast_job), lanes(kVectorsInFlight * hn::Lanes(D())) {}

  const FastJob& job;
  const std::size_t lanes;
  hn::Vec<D> x[kVectorsInFlight];
  hn::Vec<hn::Rebind<float, D>> sum[kVectorsInFlight];
  HWY_ALIGN double rate_a[kMaxGroup];
  HWY_ALIGN double twice_a[kMaxGroup];
  HWY_ALIGN double rate_b[kMaxGroup];
  HWY_ALIGN double twice_b[kMaxGroup];
  std::uint8_t status[kMaxGroup];
};

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace fast
HWY_AFTER_NAMESPACE();

#endif  // LYAPUNOV_ENGINE_FAST_VECTOR_GROUP_ORBITS_INL_H_
