// Where a double lies against the singles it rounds to: the test the table's logarithms and the
// fast kernels use to find the few values whose rounding needs a closer look.
#pragma once

#include <bit>
#include <cstdint>

// The bits a double loses when it is rounded to single (normal range), and their halfway value.
inline constexpr std::uint64_t kSingleDropMask = (std::uint64_t{1} << 29) - 1;
inline constexpr std::uint64_t kSingleHalfway = std::uint64_t{1} << 28;

inline bool lies_halfway_between_singles(double value) {
  return (std::bit_cast<std::uint64_t>(value) & kSingleDropMask) == kSingleHalfway;
}
