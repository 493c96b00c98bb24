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
// The orbit's own sum is S(sum + v) evaluated in extended precision: rounding a sum of two
// singles to 64 bits and then to 24 gives the single nearest the exact sum (64 >= 2 * 24 + 2),
// the same single this reasoning starts from.
#include "engine/fast/cycle_sum.h"

#include <bit>
#include <climits>
#include <cmath>

namespace fast {
namespace {

constexpr std::int64_t kLowest = (std::int64_t{1} << 23) + 1;   // in units of the sum's binade
constexpr std::int64_t kHighest = (std::int64_t{1} << 24) - 1;  // likewise
constexpr int kNoBinade = INT_MIN;
// How many cycles a binade must have room for before whole cycles are looked for.
constexpr float kCyclesWorthLooking = 4.0f;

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

// kTakenToTheEdge: the cycles were taken up to the last that stays in the binade, and the next
// one leaves it.
enum class Batch { kTaken, kTakenToTheEdge, kLeavesBinade };

// Adds as many whole cycles as stay in the sum's binade, at most `cycles`, and takes them off.
Batch add_whole_cycles(float& sum, const float* values, std::size_t length, std::uint64_t& cycles,
                       CycleSumCounts& counts) {
  const int field = binade_of(sum);
  if (field == kNoBinade) return Batch::kLeavesBinade;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(sum);
  const std::uint32_t sign_bit = bits & 0x80000000u;
  // The unit u of the binade is 2^(field - 150); S is the significand with its leading 1.
  const auto start = static_cast<std::int64_t>((bits & 0x7FFFFFu) | 0x800000u);
  const double per_unit = std::bit_cast<double>(
      (std::uint64_t{sign_bit} << 32) | (static_cast<std::uint64_t>(1023 + 150 - field) << 52));
  std::int64_t prefix = 0, lowest = 0, highest = 0;
  bool halfway = false;
  double least_q = 0.0;
  for (std::size_t k = 0; k < length; ++k) {
    const double q = static_cast<double>(values[k]) * per_unit;  // exact
    // No increment above 2^24 keeps the sum in its binade; this also keeps q below 2^51.
    if (!(std::fabs(q) < 0x1p25)) {
      ++counts.looks_in_vain;
      return Batch::kLeavesBinade;
    }
    auto d = static_cast<std::int64_t>(round_to_integer(q));
    if (std::fabs(q - static_cast<double>(d)) == 0.5) {
      const auto n = static_cast<std::int64_t>(std::floor(q));
      d = n + ((start + prefix + n) & 1);  // the even one of the two neighbours
      halfway = true;
    }
    prefix += d;
    least_q = q < least_q ? q : least_q;
    lowest = prefix < lowest ? prefix : lowest;
    highest = prefix > highest ? prefix : highest;
  }
  if (start == kLowest - 1 && lowest == 0 && highest == 0 && least_q >= -0.25) {
    cycles = 0;  // the sum stays a power of two
    ++counts.batches;
    return Batch::kTaken;
  }
  // The first cycle's partial sums, then how many cycles keep them in the binade.
  if (start + lowest < kLowest || start + highest > kHighest) {
    ++counts.looks_in_vain;
    return Batch::kLeavesBinade;
  }
  std::uint64_t fit = cycles;
  if (prefix > 0) {
    fit = static_cast<std::uint64_t>((kHighest - start - highest) / prefix) + 1;
  } else if (prefix < 0) {
    fit = static_cast<std::uint64_t>((start + lowest - kLowest) / -prefix) + 1;
  }
  // With halfway values the next cycle adds the same only from a sum of the same parity.
  const bool parity_changes = halfway && (prefix & 1) != 0;
  if (parity_changes) fit = 1;
  if (halfway) ++counts.ties;
  const bool to_the_edge = fit < cycles && !parity_changes;
  const std::uint64_t taken = fit < cycles ? fit : cycles;
  const std::int64_t end = start + static_cast<std::int64_t>(taken) * prefix;
  sum = std::bit_cast<float>(sign_bit | (static_cast<std::uint32_t>(field) << 23) |
                             (static_cast<std::uint32_t>(end) & 0x7FFFFFu));
  cycles -= taken;
  ++counts.batches;
  counts.cycles_at_once += taken;
  return to_the_edge ? Batch::kTakenToTheEdge : Batch::kTaken;
}

// How one cycle added value by value moved the sum: its change, and the least and greatest
// partial sum, from the sum before it.
struct CycleMove {
  float change = 0.0f;
  float lowest = 0.0f;
  float highest = 0.0f;
};

CycleMove add_one_cycle(float& sum, const float* values, std::size_t length) {
  const float before = sum;
  float lowest = sum, highest = sum;
  for (std::size_t k = 0; k < length; ++k) {
    sum += values[k];
    lowest = sum < lowest ? sum : lowest;
    highest = sum > highest ? sum : highest;
  }
  return CycleMove{sum - before, lowest - before, highest - before};
}

// Whether the binade of sum has room for a few more cycles that move it as the last one did:
// while it has not, looking for whole cycles costs a pass over the values and finds none. Only a
// matter of speed: the values are added exactly either way.
bool room_for_cycles(float sum, const CycleMove& move) {
  const int field = binade_of(sum);
  if (field == kNoBinade || move.change == 0.0f) return true;
  const float low_edge = std::bit_cast<float>(static_cast<std::uint32_t>(field) << 23);
  const float ahead = kCyclesWorthLooking * move.change;
  const float lowest = sum + std::fmin(move.lowest, move.lowest + ahead);
  const float highest = sum + std::fmax(move.highest, move.highest + ahead);
  const auto inside = [&](float partial) {
    return (partial > 0.0f) == (sum > 0.0f) && std::fabs(partial) >= low_edge &&
           std::fabs(partial) < 2.0f * low_edge;
  };
  return inside(lowest) && inside(highest);
}

}  // namespace

float add_cycle_values(float sum, const float* values, std::size_t length, std::size_t phase,
                       std::uint64_t steps, CycleSumCounts* counts, const std::atomic<bool>* stop) {
  CycleSumCounts ignored;
  CycleSumCounts& count = counts != nullptr ? *counts : ignored;
  for (; steps > 0 && phase != 0; --steps) {
    sum += values[phase];
    phase = phase + 1 == length ? 0 : phase + 1;
  }
  std::uint64_t cycles = steps / length;
  const std::size_t rest = static_cast<std::size_t>(steps % length);
  bool worth_looking = true;
  while (cycles > 0) {
    if (worth_looking) {
      const Batch batch = add_whole_cycles(sum, values, length, cycles, count);
      // After the last cycle that fits, the next one is added value by value without looking.
      worth_looking = batch != Batch::kTakenToTheEdge;
      if (batch != Batch::kLeavesBinade) continue;
    }
    // A sum that keeps crossing the edge of a binade is added value by value: see the stop.
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return sum;
    const CycleMove move = add_one_cycle(sum, values, length);
    --cycles;
    worth_looking = room_for_cycles(sum, move);
  }
  for (std::size_t k = 0; k < rest; ++k) sum += values[k];
  return sum;
}

}  // namespace fast
