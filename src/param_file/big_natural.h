// A small unsigned big integer, just enough for exact decimal conversions of 80-bit reals:
// products by small factors and powers of two, and quotients that remember whether anything
// was lost on the way (the "sticky" remainder that decides rounding ties).
#pragma once

#include <cstdint>
#include <vector>

class BigNatural {
 public:
  explicit BigNatural(std::uint64_t value = 0);

  void multiply_small(std::uint32_t factor);
  void multiply_power_of_ten(int exponent);
  void shift_left(int bits);
  // Divides by 2^bits, rounding down; returns true when a nonzero remainder was dropped.
  bool shift_right(int bits);
  // Divides by factor, rounding down; returns true when the remainder was nonzero.
  bool divide_small(std::uint32_t divisor);
  // Divides by 5^exponent, rounding down; returns true when the remainder was nonzero.
  bool divide_power_of_five(int exponent);

  bool fits_64_bits() const;
  // The low 64 bits of the value.
  std::uint64_t low_64_bits() const;

 private:
  void trim();

  std::vector<std::uint32_t> limbs_;  // least significant first, no leading zero limbs
};
