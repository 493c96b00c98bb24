#include "export/exponent_colouring.h"

PixelColour program_colour(float exponent) {
  PixelColour colour;
  colour_of_exponent(exponent, colour);
  return colour;
}

void mean_colours(const float* samples, std::size_t samples_per_sub_row, std::uint32_t count,
                  std::uint32_t n, const ExponentColouring& colouring, std::uint8_t* rgb) {
  const std::uint32_t per_pixel = n * n;
  for (std::uint32_t p = 0; p < count; ++p) {
    std::uint32_t red = 0, green = 0, blue = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
      for (std::uint32_t i = 0; i < n; ++i) {
        const PixelColour colour = colouring(samples[j * samples_per_sub_row + p * n + i]);
        red += colour.red;
        green += colour.green;
        blue += colour.blue;
      }
    }
    std::uint8_t* pixel = rgb + 3 * std::size_t{p};
    pixel[0] = static_cast<std::uint8_t>((red + per_pixel / 2) / per_pixel);
    pixel[1] = static_cast<std::uint8_t>((green + per_pixel / 2) / per_pixel);
    pixel[2] = static_cast<std::uint8_t>((blue + per_pixel / 2) / per_pixel);
  }
}
