// Why whole cycles can be added at once.
//
// Take a normal single sum s with |s| in [2^(e-1), 2^e). The singles of that binade are the
// integer multiples of its unit u = 2^(e-24), so s = sign * S * u with S an integer in
// [2^23, 2^24). Add a single v: the exact sum is E = sign * u * (S + q) with q = sign * v / u,
// a real number (exact in double: v times a power of two). Let d be q rounded to the nearest
// integer. If S + d lies in [2^23 + 1, 2^24 - 1], then S + q lies within 1/2 of it, strictly
// inside the binade, where the singles are still the multiples of u, the even multiples having
// even significands; so the single nearest E is sign * u * (S + d), with a halfway q rounded so
// that S + d is even: d = n + ((S + n) mod 2) for n = q - 1/2. Only at halfway values does d
// depend on S, and then only on its parity; after a halfway value the sum is even whatever S was.
//
// A cycle of values v_1 .. v_C thus adds the integers d_1 .. d_C one after the other, as long as
// every partial sum S + d_1 + ... + d_k stays in [2^23 + 1, 2^24 - 1]. With the prefix sums
// P_k = d_1 + ... + d_k, their least and greatest value lo and hi, and D = P_C, the partial sums
// of cycle i (from 0) are S + i * D + P_k, as long as every cycle adds the same d_k: always
// without halfway values, and with them when S + D has the parity of S (a cycle that changes
// the parity is taken alone; the next one starts with the parity the cycle's last halfway value
// leaves, and so does every one after it). Linear in i, the partial sums all stay in the binade
// for i = 0 .. j - 1 exactly when they do for i = 0 and for i = j - 1. After j cycles the sum is
// sign * u * (S + j * D), a single of the same binade. Where the sum leaves the binade, the
// values are added one by one as the orbit adds them.
//
// One case at the edge: a sum that no value of the cycle moves any more (every d is 0) and that
// is a power of two, S = 2^23. Below it the singles lie u / 2 apart, so S + q rounds to S only
// for q >= -1/4 (at -1/4 the tie goes to the even S); with every q of the cycle at least that,
// the sum stays where it is for good.
//
// So the values are added in integers, one after another, while the sum stays in its binade:
// an addition that would leave it, a value too large for its unit, and a sum that is not normal
// are done in single instead, and the walk starts again in the sum's new binade. Each walk
// keeps its prefix sums; once it has gone a whole cycle round, the cycles after it that stay
// in the binade are taken at once, and the rest of the way to the binade's edge is read off
// the prefix sums the walk kept, without working the values out again.
//
// The orbit's own sum is S(sum + v) evaluated in extended precision: rounding a sum of two
// singles to 64 bits and then to 24 gives the single nearest the exact sum (64 >= 2 * 24 + 2),
// the same single this reasoning starts from.
#include "engine/fast/cycle_sum.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <vector>

namespace fast {
namespace {

constexpr std::int64_t kLowest = (std::int64_t{1} << 23) + 1;   // in units of the sum's binade
constexpr std::int64_t kHighest = (std::int64_t{1} << 24) - 1;  // likewise
constexpr int kNoBinade = INT_MIN;

// x rounded to the nearest integer, halves to even, for |x| < 2^51.
inline double round_to_integer(double x) {
  constexpr double kShift = 0x1.8p52;
  return (x + kShift) - kShift;
}

// The biased exponent field of a normal sum, which names its binade; kNoBinade for 0,
// subnormals, infinities and NaNs.
int binade_of(float sum) {
  const int field = static_cast<int>((std::bit_cast<std::uint32_t>(sum) >> 23) & 0xFF);
  return field == 0 || field == 0xFF ? kNoBinade : field;
}

// Whether some value lies halfway between two units of the binade whose unit is 1 / per_unit.
bool any_halfway(const float* values, std::size_t length, double per_unit) {
  bool halfway = false;
  for (std::size_t k = 0; k < length; ++k) {
    const double q = static_cast<double>(values[k]) * per_unit;  // exact
    halfway |= std::fabs(q - round_to_integer(q)) == 0.5;
  }
  return halfway;
}

// Adding the values from `phase` on, as the orbit does.
class CycleAdder {
 public:
  CycleAdder(float sum, const float* values, std::size_t length, std::size_t phase,
             CycleSumCounts& counts)
      : sum_(sum), values_(values), length_(length), phase_(phase), counts_(counts) {
    if (prefix_.size() < length) prefix_.resize(length);
  }

  float sum() const { return sum_; }

  // Adds at most `steps` values, at least one: in single, up to a cycle's worth while the sum
  // stays inside its binade, then whole cycles and the values up to the binade's edge at once.
  // Returns how many it added.
  std::uint64_t walk(std::uint64_t steps) {
    const std::uint32_t start = std::bit_cast<std::uint32_t>(sum_);
    const int field = binade_of(sum_);
    // The sums strictly inside the binade, [2^23 + 1, 2^24 - 1] units, as bit patterns.
    const std::uint32_t low = (start & 0xFF800000u) | 1u;
    constexpr std::uint32_t kSpan = 0x7FFFFEu;
    const std::uint64_t limit = std::min<std::uint64_t>(steps, length_);
    // A sum at a power of two, or not normal, may be one that the cycle's values cannot move.
    if (field == kNoBinade || (start & 0x7FFFFFu) == 0) return walk_round(steps);
    // In locals: the stores of the partial sums could otherwise alias the members.
    const float* const values = values_;
    std::int32_t* const prefix = prefix_.data();
    const std::size_t length = length_;
    std::size_t phase = phase_;
    float sum = sum_;
    std::uint64_t done = 0;
    bool inside = field != kNoBinade;
    while (done < limit) {
      sum += values[phase];
      phase = phase + 1 == length ? 0 : phase + 1;
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(sum);
      prefix[done++] = static_cast<std::int32_t>(bits - start);  // in units, within the binade
      if (bits - low > kSpan) {
        inside = false;
        break;
      }
    }
    sum_ = sum;
    phase_ = phase;
    counts_.values_walked += done;
    if (!inside || done < length || steps - done < length) return done;
    // A whole cycle from the start stayed strictly inside the binade. A sum back where it
    // started stays there for good; otherwise each value added the same integer as it will in
    // the cycles after, as long as their partial sums stay inside too, with halfway values the
    // same only when the cycle leaves the sum's parity as it was.
    const std::int64_t change = prefix[length - 1];
    std::uint64_t cycles = (steps - done) / length;
    if (change != 0 && (change & 1) != 0) {
      const double per_unit =
          std::bit_cast<double>(static_cast<std::uint64_t>(1023 + 150 - field) << 52);
      if (any_halfway(values, length, per_unit)) {
        ++counts_.ties;
        return done;
      }
    }
    if (change != 0) {
      std::int64_t lowest = prefix[0], highest = prefix[0];
      for (std::size_t k = 1; k < length; ++k) {
        lowest = std::min<std::int64_t>(lowest, prefix[k]);
        highest = std::max<std::int64_t>(highest, prefix[k]);
      }
      // Cycle i after the walked one starts at start + i * change.
      const std::int64_t from_low = std::int64_t{start} - std::int64_t{low};
      const std::int64_t to_high = std::int64_t{low} + kSpan - std::int64_t{start};
      const std::int64_t room = change > 0 ? to_high - highest : from_low + lowest;
      cycles = std::min(cycles, static_cast<std::uint64_t>(room / (change > 0 ? change : -change)));
    }
    if (cycles > 0) {
      ++counts_.batches;
      counts_.cycles_at_once += cycles;
    }
    done += cycles * length;
    // On to the edge along the same partial sums: the cycle after the last that fits.
    const std::int64_t base = std::int64_t{start} + static_cast<std::int64_t>(cycles + 1) * change;
    const std::uint64_t rest = std::min<std::uint64_t>(steps - done, length);
    std::uint64_t k = 0;
    while (k < rest && static_cast<std::uint64_t>(base + prefix[k] - std::int64_t{low}) <=
                           std::uint64_t{kSpan}) {
      ++k;
    }
    counts_.values_read += k;
    sum_ = std::bit_cast<float>(static_cast<std::uint32_t>(base + (k > 0 ? prefix[k - 1] : 0)));
    phase_ = (phase_ + k) % length;
    return done + k;
  }

 private:
  // Adds a cycle's worth of values, at most `steps`, in single; a sum they leave where it was
  // stays there for every cycle after. Returns how many values it took.
  std::uint64_t walk_round(std::uint64_t steps) {
    const float start = sum_;
    const std::uint64_t limit = std::min<std::uint64_t>(steps, length_);
    float sum = sum_;
    std::size_t phase = phase_;
    for (std::uint64_t k = 0; k < limit; ++k) {
      sum += values_[phase];
      phase = phase + 1 == length_ ? 0 : phase + 1;
    }
    counts_.values_walked += limit;
    sum_ = sum;
    phase_ = phase;
    if (limit < length_ ||
        std::bit_cast<std::uint32_t>(sum) != std::bit_cast<std::uint32_t>(start)) {
      return limit;
    }
    ++counts_.batches;
    counts_.cycles_at_once += (steps - limit) / length_;
    return limit + (steps - limit) / length_ * length_;
  }

  float sum_;
  const float* values_;
  std::size_t length_;
  std::size_t phase_;
  CycleSumCounts& counts_;
  // The walk's partial sums from its start, in units of its binade; kept from one cycle to the
  // next, as a cycle may be as long as a job.
  static thread_local std::vector<std::int32_t> prefix_;
};

thread_local std::vector<std::int32_t> CycleAdder::prefix_;

}  // namespace

float add_cycle_values(float sum, const float* values, std::size_t length, std::size_t phase,
                       std::uint64_t steps, CycleSumCounts* counts, const std::atomic<bool>* stop) {
  CycleSumCounts ignored;
  CycleAdder adder(sum, values, length, phase, counts != nullptr ? *counts : ignored);
  while (steps > 0) {
    // A sum that keeps crossing the edge of a binade is added value by value: see the stop.
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
    steps -= adder.walk(steps);
  }
  return adder.sum();
}

}  // namespace fast
