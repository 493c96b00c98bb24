// The syntax of the numbers in the parameter file and the dialogue, one word at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Only this many characters of a word count; the rest of the word is ignored.
inline constexpr std::size_t kRealWordChars = 64;
inline constexpr std::size_t kIntegerWordChars = 32;

// Largest decimal exponent a real may carry.
inline constexpr std::int64_t kMaxRealExponent = 4998;

// An optional sign, then decimal digits within +-2147483647 or "$" and hexadecimal digits of
// at most 32 significant bits. Nothing else, not even a blank, may follow.
std::optional<std::int64_t> parse_integer_word(std::string_view word);

// An optional sign, digits with an optional point (at least one digit or the point), then
// optionally "E" or "e" and an integer word of magnitude at most kMaxRealExponent. The result
// is the nearest 80-bit value; a value beyond the 80-bit range is refused, one below the
// smallest subnormal becomes zero.
std::optional<long double> parse_real_word(std::string_view word);

// The real, further taken to the nearest single value; refused beyond the single range.
std::optional<float> parse_single_word(std::string_view word);

// What a 16-bit unsigned field keeps of an integer: 70000 gives 4464, -1 gives 65535.
inline std::uint16_t low_16_bits(std::int64_t value) {
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFF);
}
