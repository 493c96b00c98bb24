// The colour rule: against an exact integer model of the rule on a grid where every step is
// exact, against colours worked out by hand at the edges, the classic map against the
// interactive program's colour function, and the equalisation against counting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "export/builtin_palettes.h"
#include "export/colour_rule.h"

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

Palette table(std::vector<PixelColour> colours) {
  return {"test", PaletteKind::table, std::move(colours)};
}

// The channel the rule gives between a and b at the fraction r / den, worked in integers:
// the nearest integer to (a * den + r * (b - a)) / den, halves upward.
int exact_channel(int a, int b, std::int64_t r, std::int64_t den) {
  const std::int64_t numerator = a * den + r * (b - a);  // never negative: r < den
  return static_cast<int>((2 * numerator + den) / (2 * den));
}

TEST(ColourRule, MatchesAnExactModelOnAGridOfExponents) {
  // Channels chosen so that rising, falling and flat steps, and steps of odd size (whose
  // midpoints are halves), all occur.
  const Palette palette = table(
      {{0, 255, 3}, {1, 0, 0}, {254, 7, 7}, {9, 9, 200}, {255, 0, 201}, {30, 31, 32}, {0, 0, 0}});
  const std::int64_t last = static_cast<std::int64_t>(palette.colours.size()) - 1;
  // Ranges whose widths are powers of two, so that t = (L - LO) / (HI - LO) is exact for the
  // exponents LO + width * k / 1024.
  const ExponentRange ranges[] = {{0.0, 1.0}, {-2.0, 2.0}, {-1.5, 0.5}, {0.25, 0.5}};
  constexpr std::int64_t kSteps = 1024;
  for (const ExponentRange range : ranges) {
    const ColourRule rule(palette, range);
    for (std::int64_t k = 0; k <= kSteps; ++k) {
      const double width = range.high - range.low;
      const auto exponent = static_cast<float>(range.low + width * static_cast<double>(k) / kSteps);
      ASSERT_EQ(static_cast<double>(exponent), range.low + width * static_cast<double>(k) / kSteps);
      // p = k * last / kSteps: entry i and the fraction r / kSteps after it.
      const std::int64_t i = k * last / kSteps;
      const std::int64_t r = k * last % kSteps;
      const PixelColour a = palette.colours[static_cast<std::size_t>(i)];
      const PixelColour b = palette.colours[static_cast<std::size_t>(std::min(i + 1, last))];
      const PixelColour expected{
          static_cast<std::uint8_t>(exact_channel(a.red, b.red, r, kSteps)),
          static_cast<std::uint8_t>(exact_channel(a.green, b.green, r, kSteps)),
          static_cast<std::uint8_t>(exact_channel(a.blue, b.blue, r, kSteps))};
      const PixelColour got = rule.colour_of(exponent);
      ASSERT_EQ(got, expected) << "range " << range.low << ".." << range.high << ", k " << k
                               << ": got " << int{got.red} << ' ' << int{got.green} << ' '
                               << int{got.blue};
    }
  }
}

TEST(ColourRule, EdgesOfTheRangeAndExponentsThatAreNotFinite) {
  const Palette two = table({{0, 10, 255}, {255, 20, 0}});
  const PixelColour background{1, 2, 3};
  const ColourRule rule(two, ExponentRange{-1.0, 3.0}, background);
  struct Case {
    float exponent;
    PixelColour expected;  // worked by hand
  };
  const Case cases[] = {
      {-1.0f, {0, 10, 255}},       // LO
      {3.0f, {255, 20, 0}},        // HI
      {-5.0f, {0, 10, 255}},       // below: clamped
      {7.0f, {255, 20, 0}},        // above: clamped
      {-kInfinity, {0, 10, 255}},  // the stable end
      {kInfinity, background},    {kNan, background},
      {1.0f, {128, 15, 128}},  // t 1/2: 127.5, 15, 127.5; halves go up
      {0.0f, {64, 13, 191}},   // t 1/4: 63.75, 12.5, 191.25
      {2.0f, {191, 18, 64}},   // t 3/4: 191.25, 17.5, 63.75
  };
  for (const Case& c : cases) {
    const PixelColour got = rule.colour_of(c.exponent);
    EXPECT_EQ(got, c.expected) << "exponent " << c.exponent << ": got " << int{got.red} << ' '
                               << int{got.green} << ' ' << int{got.blue};
  }
  // Equalised, the ends are the same: the background for +infinity and NaN, the first colour
  // for -infinity and for anything below the picture's least exponent.
  ExponentSurvey survey;
  const std::vector<float> picture = {0.5f, 1.5f};
  survey.add_row(picture);
  const ColourRule equalised(two, survey.finish_equalisation(), background);
  EXPECT_EQ(equalised.colour_of(kInfinity), background);
  EXPECT_EQ(equalised.colour_of(kNan), background);
  EXPECT_EQ(equalised.colour_of(-kInfinity), two.colours.front());
  EXPECT_EQ(equalised.colour_of(0.25f), two.colours.front());
  EXPECT_EQ(equalised.colour_of(0.5f), (PixelColour{128, 15, 128}));  // half of them: t 1/2
  EXPECT_EQ(equalised.colour_of(1.5f), two.colours.back());
  // Unless set, the background is black.
  EXPECT_EQ(ColourRule(two, ExponentRange{-1.0, 3.0}).colour_of(kNan), (PixelColour{0, 0, 0}));
}

TEST(ColourRule, ReachesEveryEntryOfTheLargestPalette) {
  // Entry i is (i / 256, i % 256, 255 - i / 256): a neighbour's swapped or skipped entry shows.
  std::vector<PixelColour> colours;
  for (int i = 0; i < 65536; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i / 256), static_cast<std::uint8_t>(i % 256),
                       static_cast<std::uint8_t>(255 - i / 256)});
  }
  const ColourRule rule(table(colours), ExponentRange{0.0, 65535.0});
  for (int i = 0; i < 65536; ++i) {
    ASSERT_EQ(rule.colour_of(static_cast<float>(i)), colours[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(rule.colour_of(65535.0f), colours.back());
  // Halfway: between entries 32767 (127 255 128) and 32768 (128 0 127), every channel a half.
  EXPECT_EQ(rule.colour_of(32767.5f), (PixelColour{128, 128, 128}));
}

TEST(ColourRule, ClassicIsTheProgramsOwnMapWhateverTheRange) {
  const Palette classic = *builtin_palette("classic");
  const PixelColour background{9, 8, 7};
  ExponentSurvey survey;
  const std::vector<float> row = {-3.0f, 0.5f, 4.0f};
  survey.add_row(row);
  const ColourRule rules[] = {ColourRule(classic, ExponentRange{-1.0, 1.0}, background),
                              ColourRule(classic, ExponentRange{100.0, 200.0}, background),
                              ColourRule(classic, survey.finish_equalisation(), background)};
  const float exponents[] = {-kInfinity, -1e9f, -2.0f,  -1.5f,     -1.4999999f, -1.25f,
                             -1.0f,      -0.5f, -0.01f, -1e-30f,   -0.0f,       0.0f,
                             1e-30f,     0.01f, 0.5f,   1.0f,      2.5f,        4.99f,
                             4.9999995f, 5.0f,  6.0f,   kInfinity, kNan};
  for (const ColourRule& rule : rules) {
    for (const float exponent : exponents) {
      PixelColour expected;
      if (!colour_of_exponent(exponent, expected)) expected = background;
      EXPECT_EQ(rule.colour_of(exponent), expected) << exponent;
    }
  }
}

// An exponent's bin as its value with the significand cut to its first 12 bits, toward zero:
// exponents of one bin give one value, and the values keep the bins' order.
double binned(float exponent) {
  int binary_exponent = 0;
  const double significand = std::frexp(std::fabs(double{exponent}), &binary_exponent);
  const double cut = std::ldexp(std::floor(significand * 4096.0) / 4096.0, binary_exponent);
  return exponent < 0 ? -cut : cut;
}

// A varied picture: a skewed spread of values, a block of ties, and what is not finite.
std::vector<float> varied_exponents() {
  std::vector<float> values;
  std::uint32_t state = 12345;
  for (int k = 0; k < 20000; ++k) {
    state = state * 1664525u + 1013904223u;
    const double u = (state >> 8) / 16777216.0;
    values.push_back(static_cast<float>(std::pow(u, 3.0) * 6.0 - 2.0));
  }
  values.insert(values.end(), 300, -0.25f);
  values.insert(values.end(), {kNan, kInfinity, -kInfinity, kNan});
  return values;
}

TEST(Equalisation, PositionIsTheFractionOfFiniteExponentsAtMostIt) {
  const std::vector<float> values = varied_exponents();
  ExponentSurvey survey;
  // Rows of uneven lengths, as a picture's would not be, to show the split does not matter.
  for (std::size_t start = 0, length = 1; start < values.size(); start += length, length += 37) {
    survey.add_row(
        std::span<const float>(values).subspan(start, std::min(length, values.size() - start)));
  }
  const Equalisation equalisation = survey.finish_equalisation();
  std::vector<float> finite;
  for (const float v : values) {
    if (std::isfinite(v)) finite.push_back(v);
  }
  ASSERT_EQ(equalisation.finite_count(), finite.size());
  std::vector<float> queries = {-kInfinity, -100.0f, -2.0f, -0.25f, -0.2500001f,
                                0.0f,       3.9f,    4.0f,  100.0f};
  for (std::size_t k = 0; k < values.size(); k += 101) queries.push_back(values[k]);
  for (const float query : queries) {
    if (std::isnan(query)) continue;
    std::size_t at_most = 0;
    for (const float v : finite) at_most += binned(v) <= binned(query) ? 1u : 0u;
    EXPECT_EQ(equalisation.position_of(query),
              static_cast<double>(at_most) / static_cast<double>(finite.size()))
        << query;
  }
}

// A bin is the exponents of one sign, binary exponent and first 11 bits of fraction: neighbours
// within 2^-11 of a value share its position, and the bins keep the values' order across signs
// and binades.
TEST(Equalisation, ExponentsShareAPositionOnlyWithinTheirBin) {
  struct Case {
    float lower, upper;
    bool same_bin;
  };
  const Case cases[] = {
      {1.0f, std::nextafter(1.0f, 2.0f), true},
      {1.0f, 1.0f + 0x1p-11f - 0x1p-23f, true},
      {1.0f, 1.0f + 0x1p-11f, false},
      {-1.0f - 0x1p-11f + 0x1p-23f, -1.0f, true},
      {-1.0f - 0x1p-11f, -1.0f, false},
      {std::nextafter(1.0f, 0.0f), 1.0f, false},  // another binade
      {-0.0f, 0.0f, true},
      {-0x1p-30f, 0.0f, false},
      {0.0f, 0x1p-30f, false},
      {-4.0f, 6.0f, false},
  };
  for (const Case& c : cases) {
    ExponentSurvey survey;
    const std::vector<float> row = {c.lower, c.upper, -5.0f, 7.0f};
    survey.add_row(row);
    const Equalisation equalisation = survey.finish_equalisation();
    const double lower = equalisation.position_of(c.lower);
    const double upper = equalisation.position_of(c.upper);
    if (c.same_bin) {
      EXPECT_EQ(lower, upper) << c.lower << " " << c.upper;
      EXPECT_EQ(upper, 0.75) << c.lower << " " << c.upper;
    } else {
      EXPECT_EQ(lower, 0.5) << c.lower;
      EXPECT_EQ(upper, 0.75) << c.upper;
    }
  }
}

TEST(Equalisation, SpreadsThePictureEvenlyOverTheColourBands) {
  // Each of the 8 bands of positions holds an eighth of the finite exponents, give or take
  // the largest group of equal exponents (300 here) and 1 for the band's rounding; the skewed
  // values put most of the picture in the lowest eighth of the range, so a linear spread fails.
  const std::vector<float> values = varied_exponents();
  ExponentSurvey survey;
  survey.add_row(values);
  const Equalisation equalisation = survey.finish_equalisation();
  constexpr int kBands = 8;
  std::vector<std::size_t> counts(kBands);
  std::size_t finite = 0;
  for (const float v : values) {
    if (!std::isfinite(v)) continue;
    ++finite;
    const double t = equalisation.position_of(v);
    ++counts[static_cast<std::size_t>(std::min(static_cast<int>(t * kBands), kBands - 1))];
  }
  const double share = static_cast<double>(finite) / kBands;
  for (int band = 0; band < kBands; ++band) {
    EXPECT_NEAR(static_cast<double>(counts[static_cast<std::size_t>(band)]), share, 301.0)
        << "band " << band;
  }
  // Spread over the range instead, the lowest band holds far more than its share.
  const ExponentRange range = *survey.default_range();
  std::size_t lowest_band = 0;
  for (const float v : values) {
    if (std::isfinite(v) && position_in_range(range, v) < 1.0 / kBands) ++lowest_band;
  }
  EXPECT_GT(static_cast<double>(lowest_band), 2 * share);
  // The same through the rule: a grey ramp's level at each exponent.
  const ColourRule rule(*builtin_palette("grey"), equalisation);
  std::vector<std::size_t> by_colour(kBands);
  for (const float v : values) {
    if (std::isfinite(v)) ++by_colour[rule.colour_of(v).red / 32];
  }
  for (int band = 0; band < kBands; ++band) {
    EXPECT_NEAR(static_cast<double>(by_colour[static_cast<std::size_t>(band)]), share,
                301.0 + 2 * share / 32)
        << "band " << band;
  }
}

TEST(ExponentSurvey, DefaultRangeIsTheFiniteMinimumAndMaximum) {
  struct Case {
    std::vector<std::vector<float>> rows;
    std::optional<ExponentRange> expected;
  };
  const Case cases[] = {
      {{{0.5f, -kInfinity}, {kNan, -1.25f, 3.0f}, {kInfinity}}, ExponentRange{-1.25, 3.0}},
      {{{2.0f, 2.0f}, {kNan}}, ExponentRange{1.0, 3.0}},  // one value: the middle colour
      {{{kNan, kInfinity, -kInfinity}, {}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    ExponentSurvey survey;
    for (const auto& row : c.rows) survey.add_row(row);
    const std::optional<ExponentRange> range = survey.default_range();
    ASSERT_EQ(range.has_value(), c.expected.has_value());
    if (range) {
      EXPECT_EQ(range->low, c.expected->low);
      EXPECT_EQ(range->high, c.expected->high);
    }
  }
}

}  // namespace
