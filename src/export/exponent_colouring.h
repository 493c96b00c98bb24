// How an exponent becomes a pixel's colour, and how a pixel of many samples takes the mean of
// theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/exponent_colour.h"

// Called from the render's worker threads at once, so it must not change what it holds.
using ExponentColouring = std::function<PixelColour(float exponent)>;

// The program's own colour, black where the scan writes no pixel, as a fresh render has it.
PixelColour program_colour(float exponent);

// The colours of count pixels of n x n samples each into rgb (3 bytes a pixel): pixel p is the
// mean of samples[j * samples_per_sub_row + p * n + i] for i, j below n, each channel rounded
// to the nearest level, so that equal samples give their own colour.
void mean_colours(const float* samples, std::size_t samples_per_sub_row, std::uint32_t count,
                  std::uint32_t n, const ExponentColouring& colouring, std::uint8_t* rgb);
