// The colour of an exponent: black to gold for stable orbits, black to violet for chaotic ones.
#pragma once

#include <cstdint>

struct PixelColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const PixelColour&) const = default;
};

// The colour of an exponent; false when no pixel is written (5 and above, NaN).
bool colour_of_exponent(float exponent, PixelColour& colour);
