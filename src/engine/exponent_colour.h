// The colour of an exponent: black to gold for stable orbits, black to violet for chaotic ones.
#pragma once

#include <cstdint>

struct PixelColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const PixelColour&) const = default;
};

// The colour of an exponent; false when no pixel is written (5 and above, NaN). Inline: the
// scan asks it after every pixel, and the call cost as much as the colour.
//
// The products 170 * |L| and 51 * |L| of a single L are exact in double, so truncating them
// gives the levels without any rounding in between.
inline bool colour_of_exponent(float exponent, PixelColour& colour) {
  const double magnitude = exponent < 0.0f ? -static_cast<double>(exponent) : exponent;
  if (exponent < -1.5f) {
    colour = {0, 0, 0};
  } else if (exponent < 0.0f) {
    const auto c1 = static_cast<std::uint8_t>(255 - static_cast<int>(170.0 * magnitude));
    colour = {c1, static_cast<std::uint8_t>(2 * (c1 / 3)), 0};
  } else if (exponent < 5.0f) {
    const auto c2 = static_cast<std::uint8_t>(static_cast<int>(51.0 * magnitude));
    colour = {static_cast<std::uint8_t>(c2 / 2), 0, c2};
  } else {
    return false;  // 5 and above, and NaN: the screen keeps what it shows there
  }
  return true;
}
