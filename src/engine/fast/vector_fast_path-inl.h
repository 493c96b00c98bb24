// The fast path: a run of steps kept in registers, with the vector step, its table lookups and
// the halfway flags that send a run to the careful step.
#if defined(LYAPUNOV_ENGINE_FAST_VECTOR_FAST_PATH_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LYAPUNOV_ENGINE_FAST_VECTOR_FAST_PATH_INL_H_
#undef LYAPUNOV_ENGINE_FAST_VECTOR_FAST_PATH_INL_H_
#else
#define LYAPUNOV_ENGINE_FAST_VECTOR_FAST_PATH_INL_H_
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

// The single-lane target has no float vectors of full width and runs the careful path only.
constexpr bool kHasFastPath = HWY_TARGET != HWY_SCALAR;

#if HWY_TARGET != HWY_SCALAR
// Float vectors of full width: the lanes of two vectors of doubles, which share one for their
// sums and one for their table indexes.
template <class D>
using PairTag = hn::Repartition<float, D>;
template <class D>
using PairSums = hn::Vec<PairTag<D>>;
template <class D>
using PairIndexes = hn::Vec<hn::RebindToUnsigned<PairTag<D>>>;
// All ones in the lanes flagged.
template <class D>
using LaneFlags = hn::Vec<hn::RebindToUnsigned<D>>;

// Whether the value lies halfway between two singles, as all ones in the lane.
template <class D>
HWY_INLINE LaneFlags<D> halfway_flag(D, hn::Vec<D> value) {
  const hn::RebindToUnsigned<D> du;
  const auto dropped = hn::And(hn::BitCast(du, value), hn::Set(du, kSingleDropMask));
  return hn::VecFromMask(du, hn::Eq(dropped, hn::Set(du, kSingleHalfway)));
}

// The single nearest to the value, as a double, for a value not halfway between two singles
// and in the normal range of singles: Veltkamp's splitting keeps its upper 24 bits, rounded to
// nearest, with three plain operations instead of two conversions.
template <class D>
HWY_INLINE hn::Vec<D> nearest_single(D d, hn::Vec<D> value) {
  const hn::Vec<D> scaled = hn::Mul(value, hn::Set(d, 0x1p29 + 1.0));
  return hn::Add(scaled, hn::Sub(value, scaled));
}

// min(m, limit), with the limit for a NaN m.
template <class VM>
HWY_INLINE VM clamp_to(VM m, VM limit) {
#if HWY_TARGET == HWY_AVX2
  if constexpr (sizeof(hn::TFromV<VM>) == 4) {
    return VM{_mm256_min_ps(m.raw, limit.raw)};  // a NaN in m gives the limit
  } else {
    return VM{_mm256_min_pd(m.raw, limit.raw)};
  }
#elif HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
  if constexpr (sizeof(hn::TFromV<VM>) == 4) {
    return VM{_mm_min_ps(m.raw, limit.raw)};
  } else {
    return VM{_mm_min_pd(m.raw, limit.raw)};
  }
#else
  return hn::IfThenElse(hn::Le(m, limit), m, limit);
#endif
}

#if HWY_NATIVE_FMA
// A float in [2^23, 2^24) has integer spacing: added to it, a number below 2^22 is rounded to
// an integer, halves to even (the shift is even), which the low 22 bits of the sum hold.
constexpr float kFloatIntegerShift = 0x1.8p23f;
constexpr std::uint32_t kFloatIntegerBits = (std::uint32_t{1} << 22) - 1;
// Every m above 4.000125, the last m of the table, up to this bound takes the index past the
// table's end: m * 4000 lies between 16000.5 and 16001.5.
constexpr float kPastTableBound = 4.00025f;

// The table indexes of the derivatives of two vectors of orbits, lower then upper, in the
// lanes of their shared sum; a derivative of 0, NaN or past the table gives the index past the
// table's end. The derivatives are rounded to single here, as the orbit is, so the indexes are
// exact: the single m times 4000 is exact, and the fused multiply-add rounds it once.
template <class D>
HWY_INLINE PairIndexes<D> pair_indexes(D, hn::Vec<D> low, hn::Vec<D> high) {
  const hn::Rebind<float, D> df;
  const PairTag<D> df8;
  const hn::RebindToUnsigned<PairTag<D>> du8;
  const PairSums<D> derivative = hn::Combine(df8, hn::DemoteTo(df, high), hn::DemoteTo(df, low));
  const auto zero = hn::VecFromMask(df8, hn::Eq(derivative, hn::Zero(df8)));
  const PairSums<D> m = clamp_to(hn::Or(hn::Abs(derivative), zero),  // NaN for 0
                                 hn::Set(df8, kPastTableBound));
  const PairSums<D> shifted =
      hn::MulAdd(m, hn::Set(df8, 4000.0f), hn::Set(df8, kFloatIntegerShift));
  return hn::And(hn::BitCast(du8, shifted), hn::Set(du8, kFloatIntegerBits));
}
#else
// Without a fused multiply-add, the index is rounded in double instead: 1.5 * 2^52 added to a
// number below 2^51 leaves it rounded to an integer, halves to even, in the low bits.
constexpr double kIntegerShift = 0x1.8p52;

// As above; m * 4000 is exact in double, so the sum is rounded once.
template <class D>
HWY_INLINE PairIndexes<D> pair_indexes(D d, hn::Vec<D> low, hn::Vec<D> high) {
  const hn::Rebind<float, D> df;
  const hn::RebindToUnsigned<D> du;
  const hn::Rebind<std::uint32_t, D> du32;
  const hn::RebindToUnsigned<PairTag<D>> du8;
  const auto index_carrier = [d, df, du](hn::Vec<D> derivative) {
    const hn::Vec<D> m = hn::PromoteTo(d, hn::DemoteTo(df, hn::Abs(derivative)));
    const auto zero = hn::VecFromMask(d, hn::Eq(derivative, hn::Zero(d)));
    const hn::Vec<D> clamped = clamp_to(hn::Or(m, zero), hn::Set(d, 4.1));
    return hn::BitCast(du, hn::MulAdd(clamped, hn::Set(d, 4000.0), hn::Set(d, kIntegerShift)));
  };
  const PairIndexes<D> index = hn::Combine(du8, hn::TruncateTo(du32, index_carrier(high)),
                                           hn::TruncateTo(du32, index_carrier(low)));
  return hn::Min(index, hn::Set(du8, kPastTableIndex));
}
#endif

// Where a pair's table indexes wait in memory, lane by lane, from the step that takes them to
// the step two later that adds their values: a slot for each of those two steps. Loads of the
// lanes of an index vector just stored wait on the store; two steps later they need not.
struct DueIndexes {
  HWY_ALIGN std::uint32_t slot[2][2 * kMaxLanes];
};

// The table entries at the indexes a step stored in the slot two steps before. On AVX2 plain
// loads into the lanes cost less than a gather (bench/RESULTS.md); extracting the indexes from
// a vector one by one would cost more than reading them back from memory.
template <class D>
HWY_INLINE PairSums<D> table_values(D, const float* table, const std::uint32_t* k) {
#if HWY_TARGET == HWY_AVX2
  const __m128 low = _mm_setr_ps(table[k[0]], table[k[1]], table[k[2]], table[k[3]]);
  const __m128 high = _mm_setr_ps(table[k[4]], table[k[5]], table[k[6]], table[k[7]]);
  return PairSums<D>{_mm256_set_m128(high, low)};
#else
  const PairTag<D> df8;
  const hn::RebindToUnsigned<PairTag<D>> du8;
  return hn::GatherIndex(df8, table,
                         hn::BitCast(hn::RebindToSigned<PairTag<D>>(), hn::Load(du8, k)));
#endif
}

// One step of one vector of orbits at rate; its derivative, rounded to double only, when
// measured. A lane is flagged when its orbit value or that derivative may round to a
// different single than the extended-precision route gives.
template <bool kMeasured, bool kCheckTinyX, class D>
HWY_INLINE hn::Vec<D> fast_vector(D d, const double* rate, hn::Vec<D>& x, LaneFlags<D>& flags) {
  using V = hn::Vec<D>;
  const hn::RebindToUnsigned<D> du;
  const V one = hn::Set(d, 1.0);
  const V r = hn::Load(d, rate);
  const V p = hn::Mul(r, x);  // exact
  V hi;
  if constexpr (kCheckTinyX) {
    const V q = hn::Sub(one, x);
    flags = hn::Or(flags, hn::VecFromMask(du, hn::RebindMask(du, hn::Ne(hn::Sub(one, q), x))));
    hi = hn::Mul(p, q);
  } else {
#if HWY_NATIVE_FMA
    // p - p * x rounded once is p * (1 - x) rounded once, 1 - x being exact here.
    hi = hn::NegMulAdd(p, x, p);
#else
    hi = hn::Mul(p, hn::Sub(one, x));
#endif
  }
  auto flag = halfway_flag(d, hi);
  V derivative = hn::Zero(d);
  if constexpr (kMeasured) {
    // r - 2 * p rounded once, as r - (2 * r) * x is: 2 * p is exact.
    derivative = hn::NegMulAdd(hn::Set(d, 2.0), p, r);
    // With |x| >= 2^-6 the derivative r * (1 - 2x) of a single r and a single x has at most
    // 53 bits: the double is exact, and a tie goes to the even single on both routes. Short
    // rates make such ties common, so only possibly inexact ones (x below 2^-6, negative x
    // too) are flagged.
    const auto small_x = hn::VecFromMask(du, hn::RebindMask(du, hn::Lt(x, hn::Set(d, 0x1p-6))));
    flag = hn::Or(flag, hn::And(halfway_flag(d, derivative), small_x));
  }
  flags = hn::Or(flags, flag);
  x = nearest_single(d, hi);
  return derivative;
}

// One measured step of two vectors of orbits, whose sums share one vector of floats: adds the
// values at the indexes in the slot, stored two steps before, and leaves this step's there.
template <bool kCheckTinyX, class D>
HWY_INLINE void fast_pair(D d, const float* table, const double* rate, hn::Vec<D>& x_low,
                          hn::Vec<D>& x_high, PairSums<D>& sum, std::uint32_t* slot,
                          LaneFlags<D>& flags) {
  const std::size_t n = hn::Lanes(d);
  const PairSums<D> values = table_values(d, table, slot);
  const hn::Vec<D> d_low = fast_vector<true, kCheckTinyX>(d, rate, x_low, flags);
  const hn::Vec<D> d_high = fast_vector<true, kCheckTinyX>(d, rate + n, x_high, flags);
  hn::Store(pair_indexes(d, d_low, d_high), hn::RebindToUnsigned<PairTag<D>>(), slot);
  sum = hn::Add(sum, values);
}

// The warm-up on the fast path, as fast_run. Without derivatives a step is short, so all the
// group's vectors go side by side: fewer would leave the processor waiting on each orbit's
// chain of dependent operations.
template <bool kCheckTinyX, class D>
bool fast_warmup_run(GroupOrbits<D>& g, unsigned passes) {
  static_assert(kVectorsInFlight == 8);
  const D d;
  const hn::RebindToUnsigned<D> du;
  const std::size_t n = hn::Lanes(d);
  const unsigned seq_length = g.job.seq_length;
  const bool* use_a = g.job.use_a;
  auto flags = hn::Zero(du);
  hn::Vec<D> x0 = g.x[0], x1 = g.x[1], x2 = g.x[2], x3 = g.x[3];
  hn::Vec<D> x4 = g.x[4], x5 = g.x[5], x6 = g.x[6], x7 = g.x[7];
  for (unsigned pass = 0; pass < passes; ++pass) {
    for (unsigned j = 1; j <= seq_length; ++j) {
      const double* rate = use_a[j] ? g.rate_a : g.rate_b;
      fast_vector<false, kCheckTinyX>(d, rate, x0, flags);
      fast_vector<false, kCheckTinyX>(d, rate + n, x1, flags);
      fast_vector<false, kCheckTinyX>(d, rate + 2 * n, x2, flags);
      fast_vector<false, kCheckTinyX>(d, rate + 3 * n, x3, flags);
      fast_vector<false, kCheckTinyX>(d, rate + 4 * n, x4, flags);
      fast_vector<false, kCheckTinyX>(d, rate + 5 * n, x5, flags);
      fast_vector<false, kCheckTinyX>(d, rate + 6 * n, x6, flags);
      fast_vector<false, kCheckTinyX>(d, rate + 7 * n, x7, flags);
    }
  }
  if (!hn::AllFalse(du, hn::Ne(flags, hn::Zero(du)))) return false;
  g.x[0] = x0;
  g.x[1] = x1;
  g.x[2] = x2;
  g.x[3] = x3;
  g.x[4] = x4;
  g.x[5] = x5;
  g.x[6] = x6;
  g.x[7] = x7;
  return true;
}
#endif  // HWY_TARGET != HWY_SCALAR

// The given passes on the fast path. Returns false, with the group's state as it was, if any
// lane was flagged on the way; otherwise the group has moved on by those passes.
template <bool kMeasured, bool kCheckTinyX, class D>
HWY_NOINLINE bool fast_run(GroupOrbits<D>& g, unsigned passes) {
#if HWY_TARGET == HWY_SCALAR
  (void)g;
  (void)passes;
  return false;
#else
  if constexpr (!kMeasured) {
    return fast_warmup_run<kCheckTinyX>(g, passes);
  } else {
    using V = hn::Vec<D>;
    const D d;
    const hn::Rebind<float, D> df;
    const hn::RebindToUnsigned<D> du;
    const PairTag<D> df8;
    const hn::RebindToUnsigned<PairTag<D>> du8;
    const std::size_t n = hn::Lanes(d);
    const unsigned seq_length = g.job.seq_length;
    const bool* use_a = g.job.use_a;
    const float* table = g.job.log2_table.data();
    auto flags = hn::Zero(du);
    V x_after[kVectorsInFlight];
    PairSums<D> sum_after[kVectorsInFlight / 2];
    static_assert(kVectorsInFlight % 4 == 0);
    // Four vectors at a time, in named variables: arrays of vectors would live in memory.
    for (std::size_t first = 0; first < kVectorsInFlight; first += 4) {
      V x0 = g.x[first], x1 = g.x[first + 1], x2 = g.x[first + 2], x3 = g.x[first + 3];
      PairSums<D> sum0 = hn::Combine(df8, g.sum[first + 1], g.sum[first]);
      PairSums<D> sum1 = hn::Combine(df8, g.sum[first + 3], g.sum[first + 2]);
      // Each step adds the values of the step before the one before, so that their loads need
      // not wait for the indexes of recent steps; the first two add a -0, which leaves a sum
      // as it is.
      DueIndexes due0, due1;
      hn::Store(hn::Set(du8, kNoValueIndex), du8, due0.slot[0]);
      hn::Store(hn::Set(du8, kNoValueIndex), du8, due0.slot[1]);
      hn::Store(hn::Set(du8, kNoValueIndex), du8, due1.slot[0]);
      hn::Store(hn::Set(du8, kNoValueIndex), du8, due1.slot[1]);
      const std::size_t offset = first * n;
      unsigned slot = 0;
      for (unsigned pass = 0; pass < passes; ++pass) {
        for (unsigned j = 1; j <= seq_length; ++j) {
          const double* rate = (use_a[j] ? g.rate_a : g.rate_b) + offset;
          fast_pair<kCheckTinyX>(d, table, rate, x0, x1, sum0, due0.slot[slot], flags);
          fast_pair<kCheckTinyX>(d, table, rate + 2 * n, x2, x3, sum1, due1.slot[slot], flags);
          slot ^= 1;
        }
      }
      // The older slot first, as the steps would have added them.
      sum0 = hn::Add(hn::Add(sum0, table_values(d, table, due0.slot[slot])),
                     table_values(d, table, due0.slot[slot ^ 1]));
      sum1 = hn::Add(hn::Add(sum1, table_values(d, table, due1.slot[slot])),
                     table_values(d, table, due1.slot[slot ^ 1]));
      x_after[first] = x0;
      x_after[first + 1] = x1;
      x_after[first + 2] = x2;
      x_after[first + 3] = x3;
      sum_after[first / 2] = sum0;
      sum_after[first / 2 + 1] = sum1;
    }
    // Flags are all ones in their lanes; a derivative outside the table made its sum NaN.
    auto lost = hn::IsNaN(sum_after[0]);
    for (std::size_t i = 1; i < kVectorsInFlight / 2; ++i) {
      lost = hn::Or(lost, hn::IsNaN(sum_after[i]));
    }
    if (!hn::AllFalse(du, hn::Ne(flags, hn::Zero(du))) || !hn::AllFalse(df8, lost)) {
      return false;
    }
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) g.x[i] = x_after[i];
    for (std::size_t i = 0; i < kVectorsInFlight / 2; ++i) {
      g.sum[2 * i] = hn::LowerHalf(df, sum_after[i]);
      g.sum[2 * i + 1] = hn::UpperHalf(df, sum_after[i]);
    }
    return true;
  }
#endif
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace fast
HWY_AFTER_NAMESPACE();

#endif  // LYAPUNOV_ENGINE_FAST_VECTOR_FAST_PATH_INL_H_
