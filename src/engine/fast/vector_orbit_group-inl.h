// Lane groups and the run loop with cycle watching: a group takes points in, steps them run by
// run on the fast path (redone on the careful one when flagged), finishes the lanes whose orbit
// has come round, and gives the points back.
#if defined(LYAPUNOV_ENGINE_FAST_VECTOR_ORBIT_GROUP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LYAPUNOV_ENGINE_FAST_VECTOR_ORBIT_GROUP_INL_H_
#undef LYAPUNOV_ENGINE_FAST_VECTOR_ORBIT_GROUP_INL_H_
#else
#define LYAPUNOV_ENGINE_FAST_VECTOR_ORBIT_GROUP_INL_H_
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/fast/cycle_replay.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/path_counters.h"
#include "engine/fast/vector_careful_step-inl.h"
#include "engine/fast/vector_fast_path-inl.h"
#include "engine/fast/vector_group_orbits-inl.h"
#include "engine/fast/vector_lanes.h"
#include "engine/fast/work_tally.h"
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace fast {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
namespace {

// Up to kVectorsInFlight vectors' worth of points, taken in at a segment's start and given back
// at its end.
template <class D>
class OrbitGroup {
 public:
  using V = hn::Vec<D>;

  OrbitGroup(const FastJob& job, PointStates& points, const std::uint32_t* ids, std::size_t count)
      : orbits_(job), watching_(cycles_worth_watching(job)) {
    HWY_ALIGN double xs[kMaxGroup];
    HWY_ALIGN float sums[kMaxGroup];
    HWY_ALIGN double anchors[kMaxGroup];
    if (count > 0) anchor_pass_ = points.anchor_pass[ids[0]];
    for (std::size_t l = 0; l < orbits_.lanes; ++l) {
      const bool real = l < count;
      const std::uint32_t id = real ? ids[l] : 0;
      orbits_.status[l] = real ? kActive : kLiteral;
      orbits_.rate_a[l] = real ? points.a[id] : kIdleRate;
      orbits_.rate_b[l] = real ? points.b[id] : kIdleRate;
      orbits_.twice_a[l] = 2.0 * orbits_.rate_a[l];
      orbits_.twice_b[l] = 2.0 * orbits_.rate_b[l];
      xs[l] = real ? points.x[id] : kIdleX;
      sums[l] = real ? points.sum[id] : 0.0f;
      anchors[l] = real ? points.anchor_x[id] : std::numeric_limits<double>::quiet_NaN();
      if (real && points.may_die_out[id]) orbits_may_die_out_ = true;
      given_up_[l] = real && points.given_up[id];
    }
    const std::size_t n = hn::Lanes(d_);
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      orbits_.x[i] = hn::Load(d_, xs + i * n);
      orbits_.sum[i] = hn::Load(df_, sums + i * n);
      anchor_x_[i] = hn::Load(d_, anchors + i * n);
      // A NaN equals nothing, so the history starts empty.
      for (auto& seen : seen_x_) seen[i] = hn::Set(d_, std::numeric_limits<double>::quiet_NaN());
    }
    lanes_changed();
  }

  // The passes from first_pass (counted from the first warm-up pass) on, measured or not.
  template <bool kMeasured>
  void run(std::uint64_t first_pass, unsigned passes) {
    if (orbits_may_die_out_) {
      run_steps<kMeasured, true>(first_pass, passes);
    } else {
      run_steps<kMeasured, false>(first_pass, passes);
    }
  }

  void store(PointStates& points, const std::uint32_t* ids, std::size_t count) const {
    const std::size_t n = hn::Lanes(d_);
    HWY_ALIGN double xs[kMaxGroup];
    HWY_ALIGN float sums[kMaxGroup];
    HWY_ALIGN double anchors[kMaxGroup];
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      hn::Store(orbits_.x[i], d_, xs + i * n);
      hn::Store(orbits_.sum[i], df_, sums + i * n);
      hn::Store(anchor_x_[i], d_, anchors + i * n);
    }
    for (std::size_t l = 0; l < count && l < orbits_.lanes; ++l) {
      const std::uint32_t id = ids[l];
      points.x[id] = xs[l];
      points.sum[id] = sums[l];
      points.anchor_x[id] = anchors[l];
      points.anchor_pass[id] = static_cast<std::uint32_t>(anchor_pass_);
      points.status[id] = orbits_.status[l];
      points.given_up[id] = given_up_[l];
      if (orbits_.status[l] == kZero) points.exponent[id] = orbits_.job.zero_derivative_value;
      if (orbits_.status[l] == kReplayed) points.exponent[id] = replayed_[l];
    }
  }

 private:
  template <bool kMeasured, bool kCheckTinyX>
  void run_steps(std::uint64_t first_pass, unsigned passes) {
    const FastJob& job = orbits_.job;
    const unsigned passes_per_run = std::max(1u, kStepsPerRun / job.seq_length);
    const std::uint64_t all_passes = std::uint64_t{job.warmup_passes} + job.iterations;
    for (unsigned pass = 0; pass < passes; pass += passes_per_run) {
      if (stop_requested(job)) return;
      const unsigned here = std::min(passes_per_run, passes - pass);
      add_work(std::uint64_t{orbits_.lanes} * here * job.seq_length);
      if (!kHasFastPath) {
        careful_run<kMeasured, kCheckTinyX>(orbits_, here);
      } else if (!fast_run<kMeasured, kCheckTinyX>(orbits_, here)) {
        redo_run<kMeasured, kCheckTinyX>(here);
      }
      if (!watch_for_cycles(first_pass + pass + here, here, all_passes, passes_per_run)) return;
    }
  }

  template <bool kMeasured, bool kCheckTinyX>
  HWY_NOINLINE void redo_run(unsigned passes) {
    count_path(PathCounter::kRunRedone);
    add_work(std::uint64_t{orbits_.lanes} * passes * orbits_.job.seq_length * kCarefulStepUnits);
    careful_run<kMeasured, kCheckTinyX>(orbits_, passes);
    lanes_changed();
  }

  // After a run of `run` passes that ends at the start of pass `pass`: finishes every lane whose
  // x there equals its x at one of the latest run starts or at its anchor, and remembers this
  // one; it becomes the anchor when the run went past a power-of-two pass (Brent's method: a
  // cycle of p passes reached after t is seen by about 2 max(t, p) + p passes, however long).
  // Returns whether any lane is still followed. The comparisons cost a few instructions per
  // run, against hundreds for the run's steps; a lane on a cycle is done at once, and a group
  // whose lanes are all done stops.
  HWY_NOINLINE bool watch_for_cycles(std::uint64_t pass, unsigned run, std::uint64_t all_passes,
                                     unsigned passes_per_run) {
    if (!watching_) return active_lanes_ > 0;
    // Near the end, finishing a lane early saves less than recording its cycle costs.
    if (all_passes - pass >= 2 * std::uint64_t{passes_per_run}) {
      auto found = hn::And(same_as_seen(0), hn::MaskFromVec(watched_[0]));
      for (std::size_t i = 1; i < kVectorsInFlight; ++i) {
        found = hn::Or(found, hn::And(same_as_seen(i), hn::MaskFromVec(watched_[i])));
      }
      if (HWY_UNLIKELY(!hn::AllFalse(d_, found))) finish_cycles(pass);
    }
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) seen_x_[next_seen_][i] = orbits_.x[i];
    seen_pass_[next_seen_] = pass;
    if (std::bit_width(pass) > std::bit_width(pass - run)) {
      for (std::size_t i = 0; i < kVectorsInFlight; ++i) anchor_x_[i] = orbits_.x[i];
      anchor_pass_ = pass;
    }
    next_seen_ = (next_seen_ + 1) % kRunStartsRemembered;
    return active_lanes_ > 0;
  }

  // The lanes of vector i whose x equals their x at a remembered run start or their anchor.
  HWY_INLINE hn::Mask<D> same_as_seen(std::size_t i) const {
    auto same = hn::Eq(orbits_.x[i], anchor_x_[i]);
    for (std::size_t h = 0; h < kRunStartsRemembered; ++h) {
      same = hn::Or(same, hn::Eq(orbits_.x[i], seen_x_[h][i]));
    }
    return same;
  }

  HWY_NOINLINE void finish_cycles(std::uint64_t pass) {
    const std::size_t n = hn::Lanes(d_);
    HWY_ALIGN double xs[kMaxGroup];
    HWY_ALIGN float sums[kMaxGroup];
    HWY_ALIGN double seen[kRunStartsRemembered][kMaxGroup];
    HWY_ALIGN double anchors[kMaxGroup];
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      hn::Store(anchor_x_[i], d_, anchors + i * n);
      hn::Store(orbits_.x[i], d_, xs + i * n);
      hn::Store(orbits_.sum[i], df_, sums + i * n);
      for (std::size_t h = 0; h < kRunStartsRemembered; ++h) {
        hn::Store(seen_x_[h][i], d_, seen[h] + i * n);
      }
    }
    std::uint64_t replayed = 0;
    for (std::size_t l = 0; l < orbits_.lanes; ++l) {
      if (orbits_.status[l] != kActive || given_up_[l]) continue;
      // The latest matching run start bounds the cycle most tightly.
      std::uint64_t bound = 0;
      for (std::size_t back = 1; back <= kRunStartsRemembered && bound == 0; ++back) {
        const std::size_t h = (next_seen_ + kRunStartsRemembered - back) % kRunStartsRemembered;
        if (seen[h][l] == xs[l]) bound = pass - seen_pass_[h];
      }
      if (bound == 0 && anchors[l] == xs[l]) bound = pass - anchor_pass_;
      if (bound == 0) continue;
      const float sum = pass < orbits_.job.warmup_passes ? 0.0f : sums[l];
      const std::optional<float> exponent = exponent_from_cycle(
          orbits_.job, orbits_.rate_a[l], orbits_.rate_b[l], xs[l], pass, sum, bound);
      if (!exponent) {
        given_up_[l] = true;
        continue;
      }
      ++replayed;
      orbits_.status[l] = kReplayed;
      replayed_[l] = *exponent;
      xs[l] = kIdleX;
      orbits_.rate_a[l] = orbits_.rate_b[l] = kIdleRate;
      orbits_.twice_a[l] = orbits_.twice_b[l] = 2.0 * kIdleRate;
    }
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) orbits_.x[i] = hn::Load(d_, xs + i * n);
    if (replayed > 0) {
      count_path(PathCounter::kCycleReplayed, replayed);
      count_path(PathCounter::kCycleReplayedPasses, replayed * pass);
    }
    lanes_changed();
  }

  // After lanes have ended or been given up on: which are left, and which are watched.
  void lanes_changed() {
    const std::size_t n = hn::Lanes(d_);
    HWY_ALIGN std::uint64_t watched[kMaxGroup];
    active_lanes_ = 0;
    for (std::size_t l = 0; l < orbits_.lanes; ++l) {
      const bool active = orbits_.status[l] == kActive;
      active_lanes_ += active ? 1 : 0;
      watched[l] = active && !given_up_[l] ? ~std::uint64_t{0} : 0;
    }
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      watched_[i] = hn::BitCast(d_, hn::Load(du_, watched + i * n));
    }
  }

  const D d_;
  const hn::Rebind<float, D> df_;
  const hn::RebindToUnsigned<D> du_;
  GroupOrbits<D> orbits_;
  const bool watching_;            // whether lanes are finished on their cycles
  float replayed_[kMaxGroup];      // the exponents of the lanes finished on their cycles
  bool given_up_[kMaxGroup] = {};  // lanes whose cycle is not replayed
  V watched_[kVectorsInFlight];    // all ones in the lanes still looked at for cycles
  V seen_x_[kRunStartsRemembered][kVectorsInFlight];  // x at the latest run starts
  std::uint64_t seen_pass_[kRunStartsRemembered] = {};
  V anchor_x_[kVectorsInFlight];  // x at the anchor pass, NaN before the first
  std::uint64_t anchor_pass_ = 0;
  std::size_t next_seen_ = 0;
  std::size_t active_lanes_ = 0;
  bool orbits_may_die_out_ = false;
};

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace fast
HWY_AFTER_NAMESPACE();

#endif  // LYAPUNOV_ENGINE_FAST_VECTOR_ORBIT_GROUP_INL_H_
