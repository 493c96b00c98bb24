#include "engine/log_table.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/single_rounding.h"

namespace {

// How many units of the double's last place it must lie from such a halfway point.
constexpr std::int64_t kClearance = 16;

// S(ln x), the extended-precision logarithm rounded to single, mostly without computing it: the
// double logarithm lies within a unit of its last place of ln x, the extended one within 2^-11
// of that unit. A double farther than kClearance units from every point halfway between two
// singles has the extended logarithm on the same side, so both round to the same single. Near
// such a point (a few entries in a million) the extended logarithm decides. The table's
// arguments are normal singles from 0.00025 to about 4, so the logarithms are normal too.
float single_precision_log(float x) {
  const double estimate = std::log(static_cast<double>(x));
  const auto dropped =
      static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(estimate) & kSingleDropMask);
  const std::int64_t from_halfway = dropped - static_cast<std::int64_t>(kSingleHalfway);
  if (estimate != 0.0 && (from_halfway > kClearance || from_halfway < -kClearance)) {
    return static_cast<float>(estimate);
  }
  return static_cast<float>(std::log(static_cast<long double>(x)));
}

}  // namespace

void build_log_table(LogTable& table) {
  // The accumulator is summed in single precision on purpose: every entry belongs to the
  // drifted sum, never to (i + 1) * 0.00025 recomputed from i.
  float acc = log_step;
  for (std::size_t i = 0; i < kLogTableEntries; ++i) {
    table.entry[i] = single_precision_log(acc);
    acc = static_cast<float>(static_cast<long double>(acc) + static_cast<long double>(log_step));
  }
}
