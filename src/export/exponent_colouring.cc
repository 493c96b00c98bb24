/*
 * Colours exponents through a given colouring and reduces n x n samples to one RGB pixel. The
 * samples are coloured first and their colours averaged, not their exponents, so a pixel across a
 * sharp edge mixes the colours of both sides.
 */
#include "export/exponent_colouring.h"

void program_colours(const float* exponents, std::size_t count, PixelColour* colours) {
  for (std::size_t i = 0; i < count; ++i) {
    colours[i] = PixelColour{};
    colour_of_exponent(exponents[i], colours[i]);
  }
}

// Sub-rows start samples_per_sub_row apart, and only the first count * n samples of each are read.
// The caller's colours vector is working space, kept between calls to spare allocations.
void mean_colours(const float* samples, std::size_t samples_per_sub_row, std::uint32_t count,
                  std::uint32_t n, const ExponentColouring& colouring,
                  std::vector<PixelColour>& colours, std::uint8_t* rgb) {
  const std::size_t per_sub_row = std::size_t{count} * n;
  colours.resize(per_sub_row * n);
  for (std::uint32_t j = 0; j < n; ++j) {
    colouring(samples + j * samples_per_sub_row, per_sub_row, colours.data() + j * per_sub_row);
  }
  if (n == 1) {
    for (std::uint32_t p = 0; p < count; ++p) {
      rgb[3 * std::size_t{p}] = colours[p].red;
      rgb[3 * std::size_t{p} + 1] = colours[p].green;
      rgb[3 * std::size_t{p} + 2] = colours[p].blue;
    }
    return;
  }
  const std::uint32_t per_pixel = n * n;
  for (std::uint32_t p = 0; p < count; ++p) {
    std::uint32_t red = 0, green = 0, blue = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
      for (std::uint32_t i = 0; i < n; ++i) {
        const PixelColour& colour = colours[j * per_sub_row + p * n + i];
        red += colour.red;
        green += colour.green;
        blue += colour.blue;
      }
    }
    std::uint8_t* pixel = rgb + 3 * std::size_t{p};
    // Adding half the divisor rounds to nearest, halves upward: for n = 2 a sum of 510 gives (510
    // + 2) / 4 = 128.
    pixel[0] = static_cast<std::uint8_t>((red + per_pixel / 2) / per_pixel);
    pixel[1] = static_cast<std::uint8_t>((green + per_pixel / 2) / per_pixel);
    pixel[2] = static_cast<std::uint8_t>((blue + per_pixel / 2) / per_pixel);
  }
}
