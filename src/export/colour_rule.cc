/*
 * Takes an exponent to a colour in two steps: to a position from 0 to 1, by a range or by
 * cumulative counts, and from there to a mix of two neighbouring palette colours. A survey has to
 * see the whole picture before it gives its range or hands its counts to an Equalisation.
 * ColourRule holds one of the two and, for table palettes, sets NaN and +infinity aside before
 * asking for a position.
 */
#include "export/colour_rule.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <utility>

namespace {

std::uint8_t blend(std::uint8_t a, std::uint8_t b, double f) {
  // std::round takes halves away from zero, and a + f * (b - a) lies between a and b, so it is
  // never negative: halves go upward.
  const double level = a + f * (static_cast<double>(b) - a);
  return static_cast<std::uint8_t>(std::round(level));
}

}  // namespace

PixelColour colour_at_position(const Palette& palette, double t) {
  assert(palette.kind == PaletteKind::table);
  assert(palette.colours.size() >= kMinPaletteColours);
  assert(t >= 0.0 && t <= 1.0);
  const std::size_t last = palette.colours.size() - 1;
  const double p = t * static_cast<double>(last);
  const double floor_p = std::floor(p);
  const auto i = static_cast<std::size_t>(floor_p);
  // At t = 1 there is no next colour to mix with, so the last one is returned as it is. With 5
  // colours, t = 0.375 gives p = 1.5, halfway between colours 1 and 2.
  if (i >= last) return palette.colours[last];
  const double f = p - floor_p;
  const PixelColour& a = palette.colours[i];
  const PixelColour& b = palette.colours[i + 1];
  return {blend(a.red, b.red, f), blend(a.green, b.green, f), blend(a.blue, b.blue, f)};
}

double position_in_range(ExponentRange range, float exponent) {
  assert(range.low < range.high);
  // std::clamp would let NaN through, and colour_at_position would then turn it into an index.
  // Infinities need no such test: the clamp takes them to 0 or 1.
  if (std::isnan(exponent)) return 0.0;
  const double t = (static_cast<double>(exponent) - range.low) / (range.high - range.low);
  return std::clamp(t, 0.0, 1.0);
}

std::uint32_t equalisation_bin(float finite_exponent) {
  const auto bits = std::bit_cast<std::uint32_t>(finite_exponent + 0.0f);  // -0 as +0
  // The bit patterns of negative floats grow as their values fall, so flipping them restores the
  // order, and the top bit puts positive ones above. 1.0f (3f800000) falls in bin bf800 and -1.0f
  // (bf800000) in bin 407ff.
  const std::uint32_t ordered = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
  return ordered >> (32 - kEqualisationBinBits);
}

double Equalisation::position_of(float exponent) const {
  if (total_ == 0 || std::isnan(exponent) || exponent == -INFINITY) return 0.0;
  if (exponent == INFINITY) return 1.0;
  // The exponent's own bin is counted in, so among -1, 0, 0 and 2 the position of 0 is 3/4 and
  // that of 2 is 1.
  return static_cast<double>(at_most_[equalisation_bin(exponent)]) / static_cast<double>(total_);
}

ExponentSurvey::ExponentSurvey(SurveyKind kind) {
  if (kind == SurveyKind::range_and_equalisation) {
    bin_counts_.assign(std::size_t{1} << kEqualisationBinBits, 0);
  }
}

void ExponentSurvey::add_row(std::span<const float> exponents) {
  const bool counting = !bin_counts_.empty();
  for (const float exponent : exponents) {
    if (!std::isfinite(exponent)) continue;
    low_ = std::min(low_, exponent);
    high_ = std::max(high_, exponent);
    if (counting) ++bin_counts_[equalisation_bin(exponent)];
  }
}

std::optional<ExponentRange> ExponentSurvey::default_range() const {
  // The bounds start crossed, at +infinity and -infinity, and stay so until a finite exponent
  // arrives.
  if (low_ > high_) return std::nullopt;
  const double low = low_;
  const double high = high_;
  if (low == high) return ExponentRange{low - 1.0, high + 1.0};
  return ExponentRange{low, high};
}

Equalisation ExponentSurvey::finish_equalisation() {
  assert(!bin_counts_.empty());
  Equalisation equalisation;
  // Counts become running totals in place: 2, 0, 3 turn into 2, 2, 5 with a total of 5. The vector
  // is then moved out, which is why this works only once.
  for (std::uint64_t& count : bin_counts_) {
    equalisation.total_ += count;
    count = equalisation.total_;
  }
  equalisation.at_most_ = std::move(bin_counts_);
  return equalisation;
}

ColourRule::ColourRule(Palette palette, ExponentRange range, PixelColour background)
    : palette_(std::move(palette)),
      spread_(Spread::over_range),
      range_(range),
      background_(background) {
  // The width is a divisor in position_in_range, so it must be neither zero nor overflow to
  // infinity.
  assert(range.low < range.high && std::isfinite(range.high - range.low));
}

ColourRule::ColourRule(Palette palette, Equalisation equalisation, PixelColour background)
    : palette_(std::move(palette)),
      spread_(Spread::equalised),
      equalisation_(std::move(equalisation)),
      background_(background) {}

PixelColour ColourRule::colour_of(float exponent) const {
  PixelColour colour;
  colour_row(&exponent, 1, &colour);
  return colour;
}

void ColourRule::colour_row(const float* exponents, std::size_t count, PixelColour* colours) const {
  if (palette_.kind == PaletteKind::classic) {
    for (std::size_t i = 0; i < count; ++i) {
      colours[i] = background_;  // where the program writes no pixel
      colour_of_exponent(exponents[i], colours[i]);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const float exponent = exponents[i];
    // -infinity is not caught here; both spreads give it position 0, the palette's first colour.
    if (std::isnan(exponent) || exponent == INFINITY) {
      colours[i] = background_;
    } else if (spread_ == Spread::equalised) {
      colours[i] = colour_at_position(palette_, equalisation_.position_of(exponent));
    } else {
      colours[i] = colour_at_position(palette_, position_in_range(range_, exponent));
    }
  }
}
