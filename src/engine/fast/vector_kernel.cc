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
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/fast/cycle_replay.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/vector_lanes.h"  // the points of a call and the scalar step, built once
#include "engine/single_rounding.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/fast/vector_kernel.cc"
// The include order matters: foreach_target re-includes this file once per target.
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace fast {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

namespace {

static_assert(HWY_MAX_BYTES / sizeof(double) <= kMaxLanes, "lane buffers too small");

template <class D>
class OrbitGroup {
 public:
  using V = hn::Vec<D>;
  using DF = hn::Rebind<float, D>;
  using DU = hn::RebindToUnsigned<D>;
  using DI = hn::Rebind<std::int32_t, D>;
  using VF = hn::Vec<DF>;
  // Float vectors of full width: the lanes of two vectors of doubles. The single-lane target has
  // none and runs the careful path only.
  static constexpr bool kHasFastPath = HWY_TARGET != HWY_SCALAR;
#if HWY_TARGET == HWY_SCALAR
  using DF8 = DF;
#else
  using DF8 = hn::Repartition<float, D>;
#endif
  using DI8 = hn::RebindToSigned<DF8>;
  using DU8 = hn::RebindToUnsigned<DF8>;
  using DU32 = hn::Rebind<std::uint32_t, D>;
  using VF8 = hn::Vec<DF8>;

  OrbitGroup(const FastJob& job, PointStates& points, const std::uint32_t* ids, std::size_t count)
      : job_(job), lanes_(kVectorsInFlight * hn::Lanes(d_)), watching_(cycles_worth_watching(job)) {
    HWY_ALIGN double xs[kMaxGroup];
    HWY_ALIGN float sums[kMaxGroup];
    for (std::size_t l = 0; l < lanes_; ++l) {
      const bool real = l < count;
      const std::uint32_t id = real ? ids[l] : 0;
      status_[l] = real ? kActive : kLiteral;
      rate_a_[l] = real ? points.a[id] : kIdleRate;
      rate_b_[l] = real ? points.b[id] : kIdleRate;
      twice_a_[l] = 2.0 * rate_a_[l];
      twice_b_[l] = 2.0 * rate_b_[l];
      xs[l] = real ? points.x[id] : kIdleX;
      sums[l] = real ? points.sum[id] : 0.0f;
      if (real && points.may_die_out[id]) orbits_may_die_out_ = true;
      given_up_[l] = real && points.given_up[id];
    }
    const std::size_t n = hn::Lanes(d_);
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      x_[i] = hn::Load(d_, xs + i * n);
      sum_[i] = hn::Load(df_, sums + i * n);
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
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      hn::Store(x_[i], d_, xs + i * n);
      hn::Store(sum_[i], df_, sums + i * n);
    }
    for (std::size_t l = 0; l < count && l < lanes_; ++l) {
      const std::uint32_t id = ids[l];
      points.x[id] = xs[l];
      points.sum[id] = sums[l];
      points.status[id] = status_[l];
      points.given_up[id] = given_up_[l];
      if (status_[l] == kZero) points.exponent[id] = job_.zero_derivative_value;
      if (status_[l] == kReplayed) points.exponent[id] = replayed_[l];
    }
  }

  std::size_t lanes() const { return lanes_; }

 private:
  template <bool kMeasured, bool kCheckTinyX>
  void run_steps(std::uint64_t first_pass, unsigned passes) {
    const unsigned passes_per_run = std::max(1u, kStepsPerRun / job_.seq_length);
    const std::uint64_t all_passes = std::uint64_t{job_.warmup_passes} + job_.iterations;
    for (unsigned pass = 0; pass < passes; pass += passes_per_run) {
      if (stop_requested(job_)) return;
      const unsigned here = std::min(passes_per_run, passes - pass);
      if (!kHasFastPath) {
        careful_run<kMeasured, kCheckTinyX>(here);
      } else if (!fast_run<kMeasured, kCheckTinyX>(here)) {
        redo_run<kMeasured, kCheckTinyX>(here);
      }
      if (!watch_for_cycles(first_pass + pass + here, all_passes, passes_per_run)) return;
    }
  }

  // After a run that ends at the start of pass `pass`: finishes every lane whose x there equals
  // its x at one of the latest run starts, and remembers this one. Returns whether any lane is
  // still followed. The comparisons cost a few instructions per run, against hundreds for the
  // run's steps; a lane on a cycle is done at once, and a group whose lanes are all done stops.
  HWY_NOINLINE bool watch_for_cycles(std::uint64_t pass, std::uint64_t all_passes,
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
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) seen_x_[next_seen_][i] = x_[i];
    seen_pass_[next_seen_] = pass;
    next_seen_ = (next_seen_ + 1) % kRunStartsRemembered;
    return active_lanes_ > 0;
  }

  // The lanes of vector i whose x equals their x at a remembered run start.
  HWY_INLINE hn::Mask<D> same_as_seen(std::size_t i) const {
    auto same = hn::Eq(x_[i], seen_x_[0][i]);
    for (std::size_t h = 1; h < kRunStartsRemembered; ++h) {
      same = hn::Or(same, hn::Eq(x_[i], seen_x_[h][i]));
    }
    return same;
  }

  HWY_NOINLINE void finish_cycles(std::uint64_t pass) {
    const std::size_t n = hn::Lanes(d_);
    HWY_ALIGN double xs[kMaxGroup];
    HWY_ALIGN float sums[kMaxGroup];
    HWY_ALIGN double seen[kRunStartsRemembered][kMaxGroup];
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      hn::Store(x_[i], d_, xs + i * n);
      hn::Store(sum_[i], df_, sums + i * n);
      for (std::size_t h = 0; h < kRunStartsRemembered; ++h) {
        hn::Store(seen_x_[h][i], d_, seen[h] + i * n);
      }
    }
    std::uint64_t replayed = 0;
    for (std::size_t l = 0; l < lanes_; ++l) {
      if (status_[l] != kActive || given_up_[l]) continue;
      // The latest matching run start bounds the cycle most tightly.
      std::uint64_t bound = 0;
      for (std::size_t back = 1; back <= kRunStartsRemembered && bound == 0; ++back) {
        const std::size_t h = (next_seen_ + kRunStartsRemembered - back) % kRunStartsRemembered;
        if (seen[h][l] == xs[l]) bound = pass - seen_pass_[h];
      }
      if (bound == 0) continue;
      const float sum = pass < job_.warmup_passes ? 0.0f : sums[l];
      const std::optional<float> exponent =
          exponent_from_cycle(job_, rate_a_[l], rate_b_[l], xs[l], pass, sum, bound);
      if (!exponent) {
        given_up_[l] = true;
        continue;
      }
      ++replayed;
      status_[l] = kReplayed;
      replayed_[l] = *exponent;
      xs[l] = kIdleX;
      rate_a_[l] = rate_b_[l] = kIdleRate;
      twice_a_[l] = twice_b_[l] = 2.0 * kIdleRate;
    }
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) x_[i] = hn::Load(d_, xs + i * n);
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
    for (std::size_t l = 0; l < lanes_; ++l) {
      const bool active = status_[l] == kActive;
      active_lanes_ += active ? 1 : 0;
      watched[l] = active && !given_up_[l] ? ~std::uint64_t{0} : 0;
    }
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      watched_[i] = hn::BitCast(d_, hn::Load(du_, watched + i * n));
    }
  }

  template <bool kMeasured, bool kCheckTinyX>
  HWY_NOINLINE void redo_run(unsigned passes) {
    count_path(PathCounter::kRunRedone);
    careful_run<kMeasured, kCheckTinyX>(passes);
    lanes_changed();
  }

  template <bool kMeasured, bool kCheckTinyX>
  void careful_run(unsigned passes) {
    for (unsigned pass = 0; pass < passes; ++pass) {
      for (unsigned j = 1; j <= job_.seq_length; ++j) {
        if (job_.use_a[j]) {
          step<kMeasured, kCheckTinyX>(rate_a_, twice_a_);
        } else {
          step<kMeasured, kCheckTinyX>(rate_b_, twice_b_);
        }
      }
    }
  }

  // The given passes on the fast path. Returns false, with the group's state as it was, if any
  // lane was flagged on the way; otherwise the group has moved on by those passes.
  template <bool kMeasured, bool kCheckTinyX>
  HWY_NOINLINE bool fast_run(unsigned passes) {
#if HWY_TARGET == HWY_SCALAR
    (void)passes;
    return false;
#else
    if constexpr (!kMeasured) {
      return fast_warmup_run<kCheckTinyX>(passes);
    } else {
      const std::size_t n = hn::Lanes(d_);
      const unsigned seq_length = job_.seq_length;
      const bool* use_a = job_.use_a;
      const float* table = job_.log2_table.data();
      auto flags = hn::Zero(du_);
      V x_after[kVectorsInFlight];
      VF8 sum_after[kVectorsInFlight / 2];
      static_assert(kVectorsInFlight % 4 == 0);
      // Four vectors at a time, in named variables: arrays of vectors would live in memory.
      for (std::size_t first = 0; first < kVectorsInFlight; first += 4) {
        V x0 = x_[first], x1 = x_[first + 1], x2 = x_[first + 2], x3 = x_[first + 3];
        VF8 sum0 = hn::Combine(df8_, sum_[first + 1], sum_[first]);
        VF8 sum1 = hn::Combine(df8_, sum_[first + 3], sum_[first + 2]);
        // Each step adds the values of the step before the one before, so that their loads need
        // not wait for the indexes of recent steps; the first two add a -0, which leaves a sum
        // as it is.
        auto due0 = hn::Set(du8_, kNoValueIndex), due1 = due0;
        auto next0 = due0, next1 = due0;
        const std::size_t offset = first * n;
        for (unsigned pass = 0; pass < passes; ++pass) {
          for (unsigned j = 1; j <= seq_length; ++j) {
            const double* rate = (use_a[j] ? rate_a_ : rate_b_) + offset;
            fast_pair<kCheckTinyX>(table, rate, x0, x1, sum0, due0, next0, flags);
            fast_pair<kCheckTinyX>(table, rate + 2 * n, x2, x3, sum1, due1, next1, flags);
          }
        }
        sum0 = hn::Add(hn::Add(sum0, table_values(table, due0)), table_values(table, next0));
        sum1 = hn::Add(hn::Add(sum1, table_values(table, due1)), table_values(table, next1));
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
      if (!hn::AllFalse(du_, hn::Ne(flags, hn::Zero(du_))) || !hn::AllFalse(df8_, lost)) {
        return false;
      }
      for (std::size_t i = 0; i < kVectorsInFlight; ++i) x_[i] = x_after[i];
      for (std::size_t i = 0; i < kVectorsInFlight / 2; ++i) {
        sum_[2 * i] = hn::LowerHalf(df_, sum_after[i]);
        sum_[2 * i + 1] = hn::UpperHalf(df_, sum_after[i]);
      }
      return true;
    }
#endif
  }

#if HWY_TARGET != HWY_SCALAR
  // The warm-up on the fast path, as fast_run. Without derivatives a step is short, so all the
  // group's vectors go side by side: fewer would leave the processor waiting on each orbit's
  // chain of dependent operations.
  template <bool kCheckTinyX>
  bool fast_warmup_run(unsigned passes) {
    static_assert(kVectorsInFlight == 8);
    const std::size_t n = hn::Lanes(d_);
    const unsigned seq_length = job_.seq_length;
    const bool* use_a = job_.use_a;
    auto flags = hn::Zero(du_);
    V x0 = x_[0], x1 = x_[1], x2 = x_[2], x3 = x_[3];
    V x4 = x_[4], x5 = x_[5], x6 = x_[6], x7 = x_[7];
    for (unsigned pass = 0; pass < passes; ++pass) {
      for (unsigned j = 1; j <= seq_length; ++j) {
        const double* rate = use_a[j] ? rate_a_ : rate_b_;
        fast_vector<false, kCheckTinyX>(rate, x0, flags);
        fast_vector<false, kCheckTinyX>(rate + n, x1, flags);
        fast_vector<false, kCheckTinyX>(rate + 2 * n, x2, flags);
        fast_vector<false, kCheckTinyX>(rate + 3 * n, x3, flags);
        fast_vector<false, kCheckTinyX>(rate + 4 * n, x4, flags);
        fast_vector<false, kCheckTinyX>(rate + 5 * n, x5, flags);
        fast_vector<false, kCheckTinyX>(rate + 6 * n, x6, flags);
        fast_vector<false, kCheckTinyX>(rate + 7 * n, x7, flags);
      }
    }
    if (!hn::AllFalse(du_, hn::Ne(flags, hn::Zero(du_)))) return false;
    x_[0] = x0;
    x_[1] = x1;
    x_[2] = x2;
    x_[3] = x3;
    x_[4] = x4;
    x_[5] = x5;
    x_[6] = x6;
    x_[7] = x7;
    return true;
  }

  // Whether the value lies halfway between two singles, as all ones in the lane.
  HWY_INLINE hn::Vec<DU> halfway_flag(V value) const {
    const auto dropped = hn::And(hn::BitCast(du_, value), hn::Set(du_, kSingleDropMask));
    return hn::VecFromMask(du_, hn::Eq(dropped, hn::Set(du_, kSingleHalfway)));
  }

  // The single nearest to the value, as a double, for a value not halfway between two singles
  // and in the normal range of singles: Veltkamp's splitting keeps its upper 24 bits, rounded to
  // nearest, with three plain operations instead of two conversions.
  HWY_INLINE V nearest_single(V value) const {
    const V scaled = hn::Mul(value, hn::Set(d_, 0x1p29 + 1.0));
    return hn::Add(scaled, hn::Sub(value, scaled));
  }

  // min(m, limit), with the limit for a NaN m.
  template <class VM>
  HWY_INLINE static VM clamp_to(VM m, VM limit) {
#if HWY_TARGET == HWY_AVX2
    if constexpr (sizeof(hn::TFromV<VM>) == 4) {
      return VM{_mm256_min_ps(m.raw, limit.raw)};  // a NaN in m gives the limit
    } else {
      return VM{_mm256_min_pd(m.raw, limit.raw)};
    }
#else
    return hn::IfThenElse(hn::Le(m, limit), m, limit);
#endif
  }

#if HWY_NATIVE_FMA
  // A float in [2^23, 2^24) has integer spacing: added to it, a number below 2^22 is rounded to
  // an integer, halves to even (the shift is even), which the low 22 bits of the sum hold.
  static constexpr float kFloatIntegerShift = 0x1.8p23f;
  static constexpr std::uint32_t kFloatIntegerBits = (std::uint32_t{1} << 22) - 1;
  // Every m above 4.000125, the last m of the table, up to this bound takes the index past the
  // table's end: m * 4000 lies between 16000.5 and 16001.5.
  static constexpr float kPastTableBound = 4.00025f;

  // The table indexes of the derivatives of two vectors of orbits, lower then upper, in the
  // lanes of their shared sum; a derivative of 0, NaN or past the table gives the index past the
  // table's end. The derivatives are rounded to single here, as the orbit is, so the indexes are
  // exact: the single m times 4000 is exact, and the fused multiply-add rounds it once.
  HWY_INLINE hn::Vec<DU8> pair_indexes(V low, V high) const {
    const VF8 derivative = hn::Combine(df8_, hn::DemoteTo(df_, high), hn::DemoteTo(df_, low));
    const auto zero = hn::VecFromMask(df8_, hn::Eq(derivative, hn::Zero(df8_)));
    const VF8 m = clamp_to(hn::Or(hn::Abs(derivative), zero),  // NaN for 0
                           hn::Set(df8_, kPastTableBound));
    const VF8 shifted = hn::MulAdd(m, hn::Set(df8_, 4000.0f), hn::Set(df8_, kFloatIntegerShift));
    return hn::And(hn::BitCast(du8_, shifted), hn::Set(du8_, kFloatIntegerBits));
  }
#else
  // Without a fused multiply-add, the index is rounded in double instead: 1.5 * 2^52 added to a
  // number below 2^51 leaves it rounded to an integer, halves to even, in the low bits.
  static constexpr double kIntegerShift = 0x1.8p52;

  // As above; m * 4000 is exact in double, so the sum is rounded once.
  HWY_INLINE hn::Vec<DU8> pair_indexes(V low, V high) const {
    const auto index_carrier = [this](V derivative) {
      const V m = hn::PromoteTo(d_, hn::DemoteTo(df_, hn::Abs(derivative)));
      const auto zero = hn::VecFromMask(d_, hn::Eq(derivative, hn::Zero(d_)));
      const V clamped = clamp_to(hn::Or(m, zero), hn::Set(d_, 4.1));
      return hn::BitCast(du_, hn::MulAdd(clamped, hn::Set(d_, 4000.0), hn::Set(d_, kIntegerShift)));
    };
    const hn::Vec<DU8> index = hn::Combine(du8_, hn::TruncateTo(du32_, index_carrier(high)),
                                           hn::TruncateTo(du32_, index_carrier(low)));
    return hn::Min(index, hn::Set(du8_, kPastTableIndex));
  }
#endif

  // The table entries at the given indexes. Gathers are slow on some machines that have them;
  // plain loads into the lanes are not slower elsewhere.
  HWY_INLINE VF8 table_values(const float* table, hn::Vec<DU8> index) const {
#if HWY_TARGET == HWY_AVX2
    alignas(32) std::uint32_t k[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(k), index.raw);
    // Read back from memory: extracting lanes one by one costs more.
    asm("" : "+m"(k));
    const __m128 low = _mm_setr_ps(table[k[0]], table[k[1]], table[k[2]], table[k[3]]);
    const __m128 high = _mm_setr_ps(table[k[4]], table[k[5]], table[k[6]], table[k[7]]);
    return VF8{_mm256_set_m128(high, low)};
#else
    return hn::GatherIndex(df8_, table, hn::BitCast(di8_, index));
#endif
  }

  // One step of one vector of orbits at rate; its derivative, rounded to double only, when
  // measured. A lane is flagged when its orbit value or that derivative may round to a
  // different single than the extended-precision route gives.
  template <bool kMeasured, bool kCheckTinyX>
  HWY_INLINE V fast_vector(const double* rate, V& x, hn::Vec<DU>& flags) const {
    const V one = hn::Set(d_, 1.0);
    const V r = hn::Load(d_, rate);
    const V p = hn::Mul(r, x);  // exact
    V hi;
    if constexpr (kCheckTinyX) {
      const V q = hn::Sub(one, x);
      flags = hn::Or(flags, hn::VecFromMask(du_, hn::RebindMask(du_, hn::Ne(hn::Sub(one, q), x))));
      hi = hn::Mul(p, q);
    } else {
#if HWY_NATIVE_FMA
      // p - p * x rounded once is p * (1 - x) rounded once, 1 - x being exact here.
      hi = hn::NegMulAdd(p, x, p);
#else
      hi = hn::Mul(p, hn::Sub(one, x));
#endif
    }
    auto flag = halfway_flag(hi);
    V derivative = hn::Zero(d_);
    if constexpr (kMeasured) {
      // r - 2 * p rounded once, as r - (2 * r) * x is: 2 * p is exact.
      derivative = hn::NegMulAdd(hn::Set(d_, 2.0), p, r);
      // With |x| >= 2^-6 the derivative r * (1 - 2x) of a single r and a single x has at most
      // 53 bits: the double is exact, and a tie goes to the even single on both routes. Short
      // rates make such ties common, so only possibly inexact ones (x below 2^-6, negative x
      // too) are flagged.
      const auto small_x =
          hn::VecFromMask(du_, hn::RebindMask(du_, hn::Lt(x, hn::Set(d_, 0x1p-6))));
      flag = hn::Or(flag, hn::And(halfway_flag(derivative), small_x));
    }
    flags = hn::Or(flags, flag);
    x = nearest_single(hi);
    return derivative;
  }

  // One measured step of two vectors of orbits, whose sums share one vector of floats: adds the
  // values at the due indexes, which the next ones replace, and leaves this step's indexes next.
  template <bool kCheckTinyX>
  HWY_INLINE void fast_pair(const float* table, const double* rate, V& x_low, V& x_high, VF8& sum,
                            hn::Vec<DU8>& due, hn::Vec<DU8>& next, hn::Vec<DU>& flags) const {
    const std::size_t n = hn::Lanes(d_);
    const VF8 values = table_values(table, due);
    const V d_low = fast_vector<true, kCheckTinyX>(rate, x_low, flags);
    const V d_high = fast_vector<true, kCheckTinyX>(rate + n, x_high, flags);
    due = next;
    next = pair_indexes(d_low, d_high);
    sum = hn::Add(sum, values);
  }
#endif

  // Orbits past 2^32 keep growing (every rate here is at least 2^-20) and are caught by the
  // derivative test of the first measured step, so the warm-up does not look for them.
  template <bool kMeasured, bool kCheckTinyX>
  HWY_INLINE void step(const double* rate, const double* twice_rate = nullptr) {
    const std::size_t n = hn::Lanes(d_);
    const V one = hn::Set(d_, 1.0);
    const auto drop_mask = hn::Set(du_, kSingleDropMask);
    const auto halfway = hn::Set(du_, kSingleHalfway);
    V hi[kVectorsInFlight];
    V index[kVectorsInFlight];
    hn::Mask<D> flagged[kVectorsInFlight];
    HWY_UNROLL(8)
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      const V r = hn::Load(d_, rate + i * n);
      const V x = x_[i];
      const V q = hn::Sub(one, x);
      hi[i] = hn::Mul(hn::Mul(r, x), q);
      auto flag = hn::RebindMask(d_, hn::Eq(hn::And(hn::BitCast(du_, hi[i]), drop_mask), halfway));
      if constexpr (kCheckTinyX) flag = hn::Or(flag, hn::Ne(hn::Sub(one, q), x));
      if constexpr (kMeasured) {
        // The derivative is only ever used through its table index, so it is not rounded to
        // single here: for m <= 4 that single lies within 2^-23 of m, which moves m * 4000 by
        // less than 2^-11. An index farther than that from a halfway point is the index of
        // the single. A nonzero rate is at least 2^-20, so x past the bound gives m > 4.
        const V m = hn::Abs(hn::Sub(r, hn::Mul(hn::Load(d_, twice_rate + i * n), x)));
        const V scaled = hn::Mul(m, hn::Set(d_, 4000.0));
        index[i] = hn::Round(scaled);
        const auto clear_of_halfway =
            hn::Le(hn::Abs(hn::Sub(scaled, index[i])), hn::Set(d_, kClearOfHalfway));
        // Written so that a NaN is flagged too.
        const auto fine = hn::And(clear_of_halfway,
                                  hn::And(hn::Gt(m, hn::Zero(d_)), hn::Le(m, hn::Set(d_, 4.0))));
        flag = hn::Or(flag, hn::Not(fine));
      }
      flagged[i] = flag;
    }
    auto any = flagged[0];
    for (std::size_t i = 1; i < kVectorsInFlight; ++i) any = hn::Or(any, flagged[i]);
    if (HWY_UNLIKELY(!hn::AllFalse(d_, any))) settle<kMeasured>(rate, hi, index, flagged);
    HWY_UNROLL(8)
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      x_[i] = hn::PromoteTo(d_, hn::DemoteTo(df_, hi[i]));
      if constexpr (kMeasured) {
        // m <= 4.000125 in every lane here, so the index is at most 16000.
        const auto k = hn::DemoteTo(di_, index[i]);
        sum_[i] = hn::Add(sum_[i], hn::GatherIndex(df_, job_.log2_table.data(), k));
      }
    }
  }

  // The slow path of one step, in scalar code: see settle_lanes.
  template <bool kMeasured>
  HWY_NOINLINE void settle(const double* rate, V* hi, V* index, const hn::Mask<D>* flagged) {
    const std::size_t n = hn::Lanes(d_);
    HWY_ALIGN double xs[kMaxGroup];
    HWY_ALIGN double his[kMaxGroup];
    HWY_ALIGN double ds[kMaxGroup];
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      hn::Store(x_[i], d_, xs + i * n);
      hn::Store(hi[i], d_, his + i * n);
      if constexpr (kMeasured) hn::Store(index[i], d_, ds + i * n);
    }
    std::uint8_t lane_flags[kMaxGroup];
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      std::uint8_t bits[8] = {};
      hn::StoreMaskBits(d_, flagged[i], bits);
      for (std::size_t l = 0; l < n; ++l) lane_flags[i * n + l] = (bits[l / 8] >> (l % 8)) & 1;
    }
    LaneView view;
    view.flagged = lane_flags;
    view.lanes = lanes_;
    view.rate = rate;
    view.x = xs;
    view.x_next = his;
    view.index = kMeasured ? ds : nullptr;
    view.status = status_;
    view.rate_a = rate_a_;
    view.twice_a = twice_a_;
    view.rate_b = rate_b_;
    view.twice_b = twice_b_;
    settle_lanes(view);
    for (std::size_t i = 0; i < kVectorsInFlight; ++i) {
      hi[i] = hn::Load(d_, his + i * n);
      if constexpr (kMeasured) index[i] = hn::Load(d_, ds + i * n);
    }
  }

  const D d_;
  const DF df_;
  const DU du_;
  const DI di_;
  const DF8 df8_;
  const DI8 di8_;
  const DU8 du8_;
  const DU32 du32_;
  const FastJob& job_;
  const std::size_t lanes_;
  const bool watching_;  // whether lanes are finished on their cycles
  V x_[kVectorsInFlight];
  VF sum_[kVectorsInFlight];
  HWY_ALIGN double rate_a_[kMaxGroup];
  HWY_ALIGN double twice_a_[kMaxGroup];
  HWY_ALIGN double rate_b_[kMaxGroup];
  HWY_ALIGN double twice_b_[kMaxGroup];
  std::uint8_t status_[kMaxGroup];
  float replayed_[kMaxGroup];      // the exponents of the lanes finished on their cycles
  bool given_up_[kMaxGroup] = {};  // lanes whose cycle is not replayed
  V watched_[kVectorsInFlight];    // all ones in the lanes still looked at for cycles
  V seen_x_[kRunStartsRemembered][kVectorsInFlight];  // x at the latest run starts
  std::uint64_t seen_pass_[kRunStartsRemembered] = {};
  std::size_t next_seen_ = 0;
  std::size_t active_lanes_ = 0;
  bool orbits_may_die_out_ = false;
};

}  // namespace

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
