// How an exponent becomes a colour of a palette, over a range or by histogram equalisation.
//
// The colour rule (all arithmetic in IEEE 754 double, rounded to nearest, no fused operations):
//   A palette of N colours C[0] .. C[N-1] is spread over a range LO < HI.
//   - An exponent that is +infinity or NaN takes the background colour (black unless set).
//   - Otherwise t = (L - LO) / (HI - LO), clamped to [0, 1]; -infinity gives t = 0.
//     With equalisation, t is instead the fraction of the picture's finite exponents whose bin
//     is at most L's bin (0 for -infinity). Exponents are counted in 2^20 bins: two finite
//     exponents share a bin when they have the same sign, the same binary exponent and the same
//     first 11 bits of fraction (-0 counts as +0), so a bin is at most 2^-11 of its values wide
//     and the bins are in the order of their values. (The ordered 32-bit key of the float,
//     bits | 2^31 for a positive one and ~bits for a negative one, shifted right by 12.)
//   - p = t * (N - 1); i = floor(p); f = p - i. When i = N - 1 the colour is C[N-1]; otherwise
//     each channel is a + f * (b - a), with a and b that channel of C[i] and C[i+1], rounded to
//     the nearest integer, halves upward (away from zero; every channel is at least 0).
//   The program's own map (the "classic" palette) ignores the range and the equalisation: it
//   colours L exactly as the interactive program does, and where that program writes no pixel
//   (L at least 5, or NaN) the background colour is used.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/exponent_colour.h"
#include "export/palette.h"

struct ExponentRange {
  double low = 0;
  double high = 0;
};

// The colour at position t (0 to 1) of a table palette, by the rule above.
PixelColour colour_at_position(const Palette& palette, double t);

// The position of an exponent in a range by the rule above: 0 to 1 for anything but NaN.
double position_in_range(ExponentRange range, float exponent);

// How many of the picture's finite exponents lie in each bin and below, for equalisation:
// 8 MiB, whatever the picture's size.
inline constexpr unsigned kEqualisationBinBits = 20;
std::uint32_t equalisation_bin(float finite_exponent);

class Equalisation {
 public:
  // The fraction of the finite exponents whose bin is at most the exponent's: 0 to 1 (0 for
  // NaN and -infinity, 1 for +infinity, and 0 when there are none).
  double position_of(float exponent) const;
  std::uint64_t finite_count() const { return total_; }

 private:
  friend class ExponentSurvey;
  std::vector<std::uint64_t> at_most_;  // at_most_[bin]: how many lie in that bin or below
  std::uint64_t total_ = 0;
};

// Gathers what the rule needs from a picture's exponents, row by row: the default range (the
// finite minimum and maximum) and, when asked for, the equalisation's counts.
enum class SurveyKind { range_only, range_and_equalisation };

class ExponentSurvey {
 public:
  explicit ExponentSurvey(SurveyKind kind = SurveyKind::range_and_equalisation);
  void add_row(std::span<const float> exponents);
  // The finite minimum and maximum; when they are equal, v, the range is v - 1 to v + 1, so
  // that the picture takes the middle colour. Empty when no exponent is finite.
  std::optional<ExponentRange> default_range() const;
  // Only of a survey of range_and_equalisation, once.
  Equalisation finish_equalisation();

 private:
  float low_ = INFINITY;
  float high_ = -INFINITY;
  std::vector<std::uint64_t> bin_counts_;  // empty for range_only
};

enum class Spread { over_range, equalised };

// A palette with its range or equalisation and the background: the colour of any exponent.
class ColourRule {
 public:
  ColourRule(Palette palette, ExponentRange range, PixelColour background = {});
  ColourRule(Palette palette, Equalisation equalisation, PixelColour background = {});
  PixelColour colour_of(float exponent) const;
  // colour_of of count exponents.
  void colour_row(const float* exponents, std::size_t count, PixelColour* colours) const;

 private:
  Palette palette_;
  Spread spread_;
  ExponentRange range_;
  Equalisation equalisation_;
  PixelColour background_;
};
