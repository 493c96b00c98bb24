/*
 * Exact arithmetic on a number held as 32-bit limbs, least significant first, with zero as an
 * empty vector. Multiplications and left shifts grow the vector as carries leave the top limb;
 * divisions and right shifts round down and report whether something nonzero was dropped.
 * Operations that can leave zero limbs at the top end in trim(), because the size of the vector is
 * itself used to judge the size of the value.
 */
#include "param_file/big_natural.h"

namespace {

constexpr std::uint32_t kTenToTheNine = 1000000000;
// 5^13, the largest power of five that fits a 32-bit divisor; 5^14 is 6103515625, past 2^32.
constexpr std::uint32_t kFiveToTheThirteen = 1220703125;

}  // namespace

BigNatural::BigNatural(std::uint64_t value) {
  limbs_.push_back(static_cast<std::uint32_t>(value));
  limbs_.push_back(static_cast<std::uint32_t>(value >> 32));
  trim();
}

void BigNatural::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

void BigNatural::multiply_small(std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : limbs_) {
    // Cannot overflow: (2^32 - 1)^2 plus a carry of at most 2^32 - 1 is still below 2^64.
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  trim();
}

void BigNatural::multiply_power_of_ten(int exponent) {
  for (; exponent >= 9; exponent -= 9) multiply_small(kTenToTheNine);
  std::uint32_t rest = 1;
  for (; exponent > 0; --exponent) rest *= 10;
  multiply_small(rest);
}

void BigNatural::shift_left(int bits) {
  if (limbs_.empty() || bits <= 0) return;
  limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0);
  const int partial = bits % 32;
  // Needed beyond speed: the carry below would shift a 32-bit limb by 32, which is undefined.
  if (partial == 0) return;
  std::uint32_t carry = 0;
  for (std::uint32_t& limb : limbs_) {
    const std::uint32_t next_carry = limb >> (32 - partial);
    limb = (limb << partial) | carry;
    carry = next_carry;
  }
  if (carry != 0) limbs_.push_back(carry);
}

bool BigNatural::shift_right(int bits) {
  if (bits <= 0) return false;
  const std::size_t whole = static_cast<std::size_t>(bits / 32);
  bool lost = false;
  for (std::size_t i = 0; i < whole && i < limbs_.size(); ++i) lost |= limbs_[i] != 0;
  if (whole >= limbs_.size()) {
    limbs_.clear();
    return lost;
  }
  limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
  const int partial = bits % 32;
  if (partial != 0) {
    // Collects the bits about to fall out of the lowest limb kept. For bits = 35, one whole limb
    // was tested and erased above, and the mask here is 7, for the 3 bits left.
    lost |= (limbs_[0] & ((std::uint32_t{1} << partial) - 1)) != 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << (32 - partial) : 0;
      limbs_[i] = (limbs_[i] >> partial) | high;
    }
  }
  trim();
  return lost;
}

bool BigNatural::divide_small(std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (std::size_t i = limbs_.size(); i-- > 0;) {
    // The remainder is below the divisor, so this quotient fits one limb. The divisor must not be
    // zero.
    const std::uint64_t current = (remainder << 32) | limbs_[i];
    limbs_[i] = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  trim();
  return remainder != 0;
}

bool BigNatural::divide_power_of_five(int exponent) {
  // floor(floor(n / x) / y) == floor(n / (x * y)), and the quotient is exact only when
  // every step was exact.
  bool lost = false;
  for (; exponent >= 13; exponent -= 13) lost |= divide_small(kFiveToTheThirteen);
  std::uint32_t rest = 1;
  for (; exponent > 0; --exponent) rest *= 5;
  if (rest != 1) lost |= divide_small(rest);
  return lost;
}

// Relies on the top limb being nonzero: an untrimmed zero there would make a small value look too
// big.
bool BigNatural::fits_64_bits() const { return limbs_.size() <= 2; }

std::uint64_t BigNatural::low_64_bits() const {
  std::uint64_t value = 0;
  if (limbs_.size() > 0) value |= limbs_[0];
  if (limbs_.size() > 1) value |= std::uint64_t{limbs_[1]} << 32;
  return value;
}
