/*
 * Reads the words of a parameter file as integers, extended reals or singles, giving nothing for a
 * word that is malformed or out of range. Integers may be decimal or, after a $, hexadecimal. A
 * real is first checked and rewritten without its decimal point, then converted by strtold; its
 * exponent goes through the integer parser, and a single is a real narrowed after a range check.
 */
#include "param_file/number_words.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int64_t kMaxDecimalInteger = 2147483647;
constexpr int kMaxHexDigits = 8;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int64_t> parse_hex_digits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  int significant = 0;
  for (const char c : digits) {
    const int digit = hex_digit_value(c);
    if (digit < 0) return std::nullopt;
    if (value == 0 && digit == 0) continue;  // leading zeros carry no bits
    // Eight digits are 32 bits, so $FFFFFFFF reads as 4294967295, beyond what a decimal word may
    // reach.
    if (++significant > kMaxHexDigits) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

std::optional<std::int64_t> parse_decimal_digits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after each digit, so the value never grows past about ten times the limit and cannot
    // overflow 64 bits.
    if (value > kMaxDecimalInteger) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> parse_integer_word(std::string_view word) {
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  std::optional<std::int64_t> value;
  if (!word.empty() && word[0] == '$') {
    value = parse_hex_digits(word.substr(1));
  } else {
    value = parse_decimal_digits(word);
  }
  // The limit was applied to the magnitude: -2147483648 is refused in decimal, while -$80000000
  // gives that same value.
  if (value && negative) *value = -*value;
  return value;
}

std::optional<long double> parse_real_word(std::string_view word) {
  std::string text;  // the same number as "<sign><digits>e<exponent>", for strtold
  std::size_t pos = 0;
  if (pos < word.size() && (word[pos] == '+' || word[pos] == '-')) text += word[pos++];

  std::string digits;
  bool point = false;
  int fraction_digits = 0;
  for (; pos < word.size(); ++pos) {
    const char c = word[pos];
    if (is_digit(c)) {
      digits += c;
      if (point) ++fraction_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A lone point passes and reads as zero; an empty word or a bare sign does not.
  if (digits.empty() && !point) return std::nullopt;

  std::int64_t exponent = 0;
  if (pos < word.size()) {
    if (word[pos] != 'E' && word[pos] != 'e') return std::nullopt;
    // Takes whatever an integer word may be, so 1e$10 means 1e16; an E with nothing after it is
    // refused.
    const std::optional<std::int64_t> written = parse_integer_word(word.substr(pos + 1));
    if (!written || std::llabs(*written) > kMaxRealExponent) return std::nullopt;
    exponent = *written;
  }

  text += digits.empty() ? "0" : digits;
  text += 'e';
  // Moves the point into the exponent: -12.5e3 has digits 125 and one fraction digit, giving
  // -125e2. With no point in the text, the locale's decimal sign cannot matter.
  text += std::to_string(exponent - fraction_digits);
  // glibc's strtold rounds correctly to the nearest 80-bit value in the default rounding mode;
  // the golden table in the tests holds it to that.
  errno = 0;
  const long double value = std::strtold(text.c_str(), nullptr);
  // Too large a number comes back as infinity and is refused; one too small is kept as the tiny
  // value or zero it rounds to.
  if (std::isinf(value)) return std::nullopt;
  return value;
}

std::optional<float> parse_single_word(std::string_view word) {
  const std::optional<long double> value = parse_real_word(word);
  if (!value) return std::nullopt;
  // From 2^128 - 2^103, halfway between the largest single value and 2^128, rounding to
  // nearest would overflow; the conversion itself is not defined there.
  const long double overflow_threshold = std::ldexp(1.0L, 128) - std::ldexp(1.0L, 103);
  if (std::fabs(*value) >= overflow_threshold) return std::nullopt;
  return static_cast<float>(*value);
}
