// The careful step: every step of a group tested, the flagged lanes settled one by one in
// scalar code (settle_lanes), the derivative taken to its index without rounding it to single
// unless it is near a halfway index.
#if defined(LYAPUNOV_ENGINE_FAST_VECTOR_CAREFUL_STEP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LYAPUNOV_ENGINE_FAST_VECTOR_CAREFUL_STEP_INL_H_
#undef LYAPUNOV_ENGINE_FAST_VECTOR_CAREFUL_STEP_INL_H_
#else
#define LYAPUNOV_ENGINE_FAST_VECTOR_CAREFUL_STEP_INL_H_
#endif

#include <cstddef>
#include <cstdint>

#include "engine/fast/fast_job.h"
#include "engine/fast/vector_group_orbits-inl.h"
#include "engine/fast/vector_lanes.h"
#include "engine/single_rounding.h"
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace fast {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
namespace {

// The slow path of one step, in scalar code: see settle_lanes.
template <bool kMeasured, class D>
HWY_NOINLINE void settle(GroupOrbits<D>& g, const double* rate, hn::Vec<D>* hi, hn::Vec<D>* index,
                         const hn::Mask<D>* flagged) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  HWY_ALIGN double xs[kMaxGroup];
  HWY_ALIGN double his[kMaxGroup];
  HWY_ALIGN double ds[kMaxGroup];
  for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
    hn::Store(g.x[i], d, xs + i * n);
    hn::Store(hi[i], d, his + i * n);
    if constexpr (kMeasured) hn::Store(index[i], d, ds + i * n);
  }
  std::uint8_t lane_flags[kMaxGroup];
  for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
    std::uint8_t bits[8] = {};
    hn::StoreMaskBits(d, flagged[i], bits);
    for (std::size_t l = 0; l < n; ++l) lane_flags[i * n + l] = (bits[l / 8] >> (l % 8)) & 1;
  }
  LaneView view;
  view.flagged = lane_flags;
  view.lanes = g.lanes;
  view.rate = rate;
  view.x = xs;
  view.x_next = his;
  view.index = kMeasured ? ds : nullptr;
  view.status = g.status;
  view.rate_a = g.rate_a;
  view.twice_a = g.twice_a;
  view.rate_b = g.rate_b;
  view.twice_b = g.twice_b;
  settle_lanes(view);
  for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
    hi[i] = hn::Load(d, his + i * n);
    if constexpr (kMeasured) index[i] = hn::Load(d, ds + i * n);
  }
}

// One step of the whole group at rate (twice_rate: twice that). Orbits past 2^32 keep growing
// (every rate here is at least 2^-20) and are caught by the derivative test of the first
// measured step, so the warm-up does not look for them.
template <bool kMeasured, bool kCheckTinyX, class D>
HWY_INLINE void careful_step(GroupOrbits<D>& g, const double* rate, const double* twice_rate) {
  using V = hn::Vec<D>;
  const D d;
  const hn::Rebind<float, D> df;
  const hn::RebindToUnsigned<D> du;
  const hn::Rebind<std::int32_t, D> di;
  const std::size_t n = hn::Lanes(d);
  const V one = hn::Set(d, 1.0);
  const auto drop_mask = hn::Set(du, kSingleDropMask);
  const auto halfway = hn::Set(du, kSingleHalfway);
  V hi[kVectorsInFlight];
  V index[kVectorsInFlight];
  hn::Mask<D> flagged[kVectorsInFlight];
  HWY_UNROLL(8)
  for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
    const V r = hn::Load(d, rate + i * n);
    const V x = g.x[i];
    const V q = hn::Sub(one, x);
    hi[i] = hn::Mul(hn::Mul(r, x), q);
    auto flag = hn::RebindMask(d, hn::Eq(hn::And(hn::BitCast(du, hi[i]), drop_mask), halfway));
    if constexpr (kCheckTinyX) flag = hn::Or(flag, hn::Ne(hn::Sub(one, q), x));
    if constexpr (kMeasured) {
      // The derivative is only ever used through its table index, so it is not rounded to
      // single here: for m <= 4 that single lies within 2^-23 of m, which moves m * 4000 by
      // less than 2^-11. An index farther than that from a halfway point is the index of
      // the single. A nonzero rate is at least 2^-20, so x past the bound gives m > 4.
      const V m = hn::Abs(hn::Sub(r, hn::Mul(hn::Load(d, twice_rate + i * n), x)));
      const V scaled = hn::Mul(m, hn::Set(d, 4000.0));
      index[i] = hn::Round(scaled);
      const auto clear_of_halfway =
          hn::Le(hn::Abs(hn::Sub(scaled, index[i])), hn::Set(d, kClearOfHalfway));
      // Written so that a NaN is flagged too.
      const auto fine =
          hn::And(clear_of_halfway, hn::And(hn::Gt(m, hn::Zero(d)), hn::Le(m, hn::Set(d, 4.0))));
      flag = hn::Or(flag, hn::Not(fine));
    }
    flagged[i] = flag;
  }
  auto any = flagged[0];
  for (std::size_t i = 1; i < kVectorsInFlight; ++i) any = hn::Or(any, flagged[i]);
  if (HWY_UNLIKELY(!hn::AllFalse(d, any))) settle<kMeasured>(g, rate, hi, index, flagged);
  HWY_UNROLL(8)
  for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
    g.x[i] = hn::PromoteTo(d, hn::DemoteTo(df, hi[i]));
    if constexpr (kMeasured) {
      // m <= 4.000125 in every lane here, so the index is at most 16000.
      const auto k = hn::DemoteTo(di, index[i]);
      g.sum[i] = hn::Add(g.sum[i], hn::GatherIndex(df, g.job.log2_table.data(), k));
    }
  }
}

// The given passes in careful steps.
template <bool kMeasured, bool kCheckTinyX, class D>
void careful_run(GroupOrbits<D>& g, unsigned passes) {
  for (unsigned pass = 0; pass < passes; ++pass) {
    for (unsigned j = 1; j <= g.job.seq_length; ++j) {
      if (g.job.use_a[j]) {
        careful_step<kMeasured, kCheckTinyX>(g, g.rate_a, g.twice_a);
      } else {
        careful_step<kMeasured, kCheckTinyX>(g, g.rate_b, g.twice_b);
      }
    }
  }
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace fast
HWY_AFTER_NAMESPACE();

#endif  // LYAPUNOV_ENGINE_FAST_VECTOR_CAREFUL_STEP_INL_H_
