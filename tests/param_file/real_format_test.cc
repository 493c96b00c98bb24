/*
 * Checks the fixed-width text form of long double values, first against known strings and exact
 * golden cases, then by reading written forms back with parse_real_word. Golden inputs are built
 * from an integer significand and a binary exponent, so no decimal parser stands between the table
 * and real_form. The random tests use constant seeds, so a failing value comes up again on the
 * next run with the same standard library.
 */
#include "param_file/real_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "param_file/number_words.h"
#include "param_file/real_golden_cases.h"

namespace {

long double golden_value(const GoldenValue& value) {
  const long double magnitude =
      std::ldexp(static_cast<long double>(value.significand), value.binary_exponent);
  // The sign is applied after scaling so that a zero significand can still give -0.0, which the
  // integer itself cannot express.
  return value.negative ? -magnitude : magnitude;
}

TEST(RealForm, WritesTheFileExamples) {
  EXPECT_EQ(real_form(-2.0L), "-2.00000000000000E+0000");
  EXPECT_EQ(real_form(2.5L), " 2.50000000000000E+0000");
  EXPECT_EQ(real_form(0.001L), " 1.00000000000000E-0003");
  EXPECT_EQ(real_form(0.3f), " 3.00000011920929E-0001");
}

// Expected texts come from an exact rational model (make_real_golden_cases.py): ties at the
// 18th digit, the 16th-digit rounding after it, carries into a new power of ten, the ends of
// the normal range and values below it.
TEST(RealForm, MatchesTheExactModel) {
  for (const GoldenForm& golden : kGoldenForms) {
    const long double value = golden_value(golden.value);
    ASSERT_EQ(std::signbit(value), golden.value.negative) << golden.source;
    EXPECT_EQ(real_form(value), golden.form) << golden.source;
  }
}

TEST(RealForm, ZeroKeepsItsSign) {
  EXPECT_EQ(real_form(0.0L), " 0.00000000000000E+0000");
  EXPECT_EQ(real_form(-0.0L), "-0.00000000000000E+0000");
}

TEST(RealForm, NonFiniteValuesDoNotReadBackAsNumbers) {
  const long double infinity = std::numeric_limits<long double>::infinity();
  const long double not_a_number = std::numeric_limits<long double>::quiet_NaN();
  for (const long double value : {infinity, -infinity, not_a_number}) {
    const std::string form = real_form(value);
    EXPECT_EQ(form.size(), kRealFormChars);
    // Index 0 is the sign column and may itself be a space, so the search for padding starts at 1;
    // without a later space the whole form is tried.
    EXPECT_FALSE(parse_real_word(form.substr(0, form.find(' ', 1)))) << form;
  }
  EXPECT_EQ(real_form(-infinity).substr(0, 4), "-INF");
}

// Any value typed with at most 15 significant digits comes back as the very same value, and a
// written form read and written again is unchanged.
TEST(RealForm, FifteenDigitValuesSurviveWritingAndReading) {
  std::mt19937_64 random(20240601);
  std::uniform_int_distribution<std::uint64_t> mantissa(100000000000000ULL, 999999999999999ULL);
  // In the 80-bit extended format these exponents keep the typed values finite and normal: the
  // largest, just under 1E+4932, is below the maximum of about 1.19E+4932.
  std::uniform_int_distribution<int> exponent(-4931, 4931);
  for (int i = 0; i < 1000; ++i) {
    const std::string digits = std::to_string(mantissa(random));
    const std::string typed =
        digits.substr(0, 1) + "." + digits.substr(1) + "E" + std::to_string(exponent(random));
    const std::optional<long double> value = parse_real_word(typed);
    ASSERT_TRUE(value) << typed;
    const std::string form = real_form(*value);
    ASSERT_EQ(form.size(), kRealFormChars) << typed;
    const std::optional<long double> back = parse_real_word(form.substr(1));
    ASSERT_TRUE(back) << form;
    EXPECT_EQ(*back, *value) << typed << " written as " << form;
  }
}

TEST(RealForm, ArbitraryValuesAreStableAfterOneWriting) {
  std::mt19937_64 random(77);
  std::uniform_int_distribution<int> exponent(-16380, 16380);
  for (int i = 0; i < 1000; ++i) {
    // Bit 63 makes the significand a full 64 bits, so after the -63 below an exponent of 0 gives a
    // value from 1 up to 2.
    const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    long double value = std::ldexp(static_cast<long double>(significand), exponent(random) - 63);
    if (i % 2 == 1) value = -value;
    const std::string form = real_form(value);
    const std::optional<long double> back = parse_real_word(form.substr(form[0] == ' ' ? 1 : 0));
    ASSERT_TRUE(back) << form;
    // Texts are compared, not values: 15 digits cannot hold a 64-bit significand, so the first
    // writing may lose low bits.
    EXPECT_EQ(real_form(*back), form);
    EXPECT_EQ(std::signbit(*back), std::signbit(value)) << form;
  }
}

}  // namespace
