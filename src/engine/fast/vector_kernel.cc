// The vector kernel: groups of orbits followed side by side in double lanes, compiled once per
// instruction set and picked at run time (kernel_choice.cc).
//
// Steps go in runs of a few passes over the sequence. The fast path of a run keeps its lanes in
// registers and only collects flags: the orbit's double result hi is rounded to single directly,
// and so is the derivative, whose exact table index then follows from that single by one fused
// multiply-add in single precision (in double without one). A lane is flagged when that could be
// wrong or the point ends: hi halfway between two singles, the derivative halfway when it may be
// inexact (small x), 1 - x not exact, or a derivative that is 0 or past the table (which also
// catches huge and non-finite orbits). The table values of a step are added two steps later, so
// that their loads overlap the arithmetic of the steps between. Flags are rare, so a run with
// any flag is done again from its start by the careful path: that one tests every step, settles
// the flagged lanes one by one in scalar code and takes the derivative to its index without
// rounding it unless it is near a halfway index. A single rounded from a double past its range
// may come out clamped on some targets; such lanes are always flagged on their next step.
//
// After each run the lanes' x is compared with their x at the latest run starts: a lane whose
// orbit has come round is finished by adding up its cycle (cycle_replay.h) and parked. The points
// of a call go through the passes in segments of runs, and between segments the points still
// followed are gathered into as few groups as they fill, so that finished lanes are not stepped
// on in vain.

// First: the instruction sets built for, and each one's entry point.
#include "engine/fast/vector_kernel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/vector_lanes.h"  // the points of a call and the scalar step, built once

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/fast/vector_kernel.cc"
// The include order matters: foreach_target re-includes this file once per target.
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
// A group's orbits in vectors and lanes, as both paths step them.
#include "engine/fast/vector_group_orbits-inl.h"
// The fast path: the vector step, table lookups, halfway flags.
#include "engine/fast/vector_fast_path-inl.h"
// The careful step: every step tested, flagged lanes settled in scalar code.
#include "engine/fast/vector_careful_step-inl.h"
// Lane groups and the run loop with cycle watching.
#include "engine/fast/vector_orbit_group-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The passes [first_pass, first_pass + passes) of every live point, in segments: after each, the
// points still followed are gathered into as few groups as they fill, so that points finished
// on their cycles (or ended) free their lanes.
template <bool kMeasured, class D>
void run_segments(D d, const FastJob& job, PointStates& points, std::vector<std::uint32_t>& live,
                  std::uint64_t first_pass, unsigned passes) {
  if (live.empty()) return;  // the sequence may even be empty
  const std::size_t group = kVectorsInFlight * hn::Lanes(d);
  const unsigned segment = kRunsPerSegment * std::max(1u, kStepsPerRun / job.seq_length);
  for (unsigned done = 0; done < passes && !live.empty(); done += segment) {
    const unsigned here = std::min(segment, passes - done);
    for (std::size_t start = 0; start < live.size(); start += group) {
      if (stop_requested(job)) return;  // what the call leaves is never used
      const std::size_t count = std::min(group, live.size() - start);
      OrbitGroup<D> orbits(job, points, live.data() + start, count);
      orbits.template run<kMeasured>(first_pass + done, here);
      orbits.store(points, live.data() + start, count);
    }
    std::erase_if(live, [&](std::uint32_t id) { return points.status[id] != kActive; });
  }
}

void vector_orbit_kernel_here(const FastJob& job, const float* a, const float* b, std::size_t count,
                              float* exponents, std::uint8_t* needs_literal) {
  const hn::ScalableTag<double> d;
  PointStates points(job, a, b, count);
  std::vector<std::uint32_t> live = points.live();
  run_segments<false>(d, job, points, live, 0, job.warmup_passes);
  run_segments<true>(d, job, points, live, job.warmup_passes, job.iterations);
  points.finish(job, exponents, needs_literal);
}

}  // namespace HWY_NAMESPACE
}  // namespace fast
HWY_AFTER_NAMESPACE();
