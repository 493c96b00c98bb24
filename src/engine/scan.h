// The scan over the picture: the point of each pixel, its exponent, its colour, and the
// keyboard poll that can stop it.
#pragma once

#include <cstdint>

#include "job/fractal_params.h"

struct PixelColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const PixelColour&) const = default;
};

// The colour of an exponent; false when no pixel is written (5 and above, NaN).
bool colour_of_exponent(float exponent, PixelColour& colour);

void render_picture(FractalParams& params);
