/*
 * Checks how the words of a parameter file turn into numbers: whole numbers, 80-bit reals and
 * single reals. Each parser returns an optional that is empty when the word is refused, so the
 * tables pair a word with either its value or nullopt. Rounding to 80 bits is checked against a
 * separate table of golden readings, and low_16_bits is tested by itself because it narrows a
 * number already parsed.
 */
#include "param_file/number_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "param_file/real_golden_cases.h"

namespace {

struct IntegerCase {
  const char* word;
  std::optional<std::int64_t> value;
};

// The two notations have different limits: decimal stops at 2147483647 in size, so even
// -2147483648 is refused, while hex goes up to $FFFFFFFF, which stays positive. Leading zeros do
// not count towards a limit: $000000001 is 1.
TEST(IntegerWord, AcceptsDecimalAndDollarHexAndRefusesTheRest) {
  const IntegerCase cases[] = {
      {"0", 0},
      {"137", 137},
      {"+137", 137},
      {"-1", -1},
      {"0000000000000000000000000000042", 42},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$FF", 255},
      {"$ff", 255},
      {"-$10", -16},
      {"+$aBc", 0xABC},
      {"$FFFFFFFF", 0xFFFFFFFFLL},
      {"$000000001", 1},
      {"$100000000", std::nullopt},
      {"$", std::nullopt},
      {"$G", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
      {"--1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(parse_integer_word(c.word), c.value) << '"' << c.word << '"';
  }
}

// The result is the number modulo 65536: 70000 - 65536 = 4464, and -2147483647 has the low 32 bits
// 0x80000001, which leaves 1.
TEST(IntegerWord, SixteenBitFieldsKeepTheLowBits) {
  EXPECT_EQ(low_16_bits(70000), 4464);
  EXPECT_EQ(low_16_bits(-1), 65535);
  EXPECT_EQ(low_16_bits(65536), 0);
  EXPECT_EQ(low_16_bits(-2147483647), 1);
  EXPECT_EQ(low_16_bits(0xFFFFFFFFLL), 65535);
}

struct RealCase {
  const char* word;
  std::optional<long double> value;
};

// An exponent beyond 4998 is refused whatever the value: 1e-4998 reads as 0, but 1e-4999 is no
// number. 1e4933 has an allowed exponent and fails because it exceeds the largest 80-bit value,
// about 1.19e4932.
TEST(RealWord, AcceptsTheRealSyntaxAndRefusesTheRest) {
  const RealCase cases[] = {
      {"2.5", 2.5L},
      {"-2", -2.0L},
      {"+4", 4.0L},
      {"5.", 5.0L},
      {".5", 0.5L},
      {"-.25", -0.25L},
      {".", 0.0L},
      {"-.", -0.0L},
      {"1e3", 1000.0L},
      {"1E+3", 1000.0L},
      {"25e-1", 2.5L},
      {"1e$A", 1e10L},
      {"1E-$2", 0.01L},
      {"0e4998", 0.0L},
      {"1e-4998", 0.0L},
      {"123.456e-3", 0.123456L},
      {"1e4999", std::nullopt},
      {"1e-4999", std::nullopt},
      {"1e5000", std::nullopt},
      {"1e4933", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1e1.5", std::nullopt},
      {"1.5x", std::nullopt},
      {"abc", std::nullopt},
      {"1..5", std::nullopt},
      {"1,5", std::nullopt},
      {"--1", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {"1d5", std::nullopt},
  };
  for (const RealCase& c : cases) {
    const std::optional<long double> value = parse_real_word(c.word);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << '"' << c.word << '"';
    if (!value) continue;
    EXPECT_EQ(*value, *c.value) << c.word;
    // -0.0 equals 0.0, so the comparison above cannot tell "-." from "."; the sign bit can.
    EXPECT_EQ(std::signbit(*value), std::signbit(*c.value)) << c.word;
  }
}

// The expected values come from an exact rational model: ties between two 80-bit values,
// values just beside a tie, the subnormal range and the edge of overflow.
TEST(RealWord, RoundsToTheNearest80BitValue) {
  for (const GoldenReading& golden : kGoldenReadings) {
    const std::optional<long double> value = parse_real_word(golden.word);
    if (golden.overflows) {
      EXPECT_FALSE(value) << golden.word;
      continue;
    }
    ASSERT_TRUE(value) << golden.word;
    // ldexp scales the significand by a power of two, so the expected value never passes through a
    // decimal conversion.
    const long double expected = std::ldexp(static_cast<long double>(golden.value.significand),
                                            golden.value.binary_exponent);
    EXPECT_EQ(*value, expected) << golden.word;
  }
}

TEST(SingleWord, TakesTheNearestSingleValueAndRefusesOverflow) {
  EXPECT_EQ(parse_single_word("0.3"), 0.3f);
  EXPECT_EQ(static_cast<long double>(*parse_single_word("0.3")), 0.300000011920928955078125L);
  EXPECT_EQ(parse_single_word("1.5"), 1.5f);
  EXPECT_EQ(parse_single_word("-3.4028234663852886e38"), -3.4028234663852886e38f);
  // 2^128 - 2^103 is the tie between the largest single value and overflow; one 80-bit step
  // below it still rounds to the largest single value.
  EXPECT_EQ(parse_single_word("340282356779733661619092651384433016832"), 3.4028234663852886e38f);
  // The tie itself is refused: rounding to even would go up to 2^128, which no finite single value
  // reaches.
  EXPECT_FALSE(parse_single_word("340282356779733661637539395458142568448"));
  EXPECT_FALSE(parse_single_word("1e39"));
  EXPECT_FALSE(parse_single_word("-1e4000"));
  // Underflow is not an error here: a word too small for a single value gives zero.
  EXPECT_EQ(parse_single_word("1e-50"), 0.0f);
  EXPECT_FALSE(parse_single_word("0.3x"));
}

}  // namespace
