// How exponents become pixels' colours, and how a pixel of many samples takes the mean of
// theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/exponent_colour.h"

// Colours count exponents into colours, a run at a time so that what decides the colouring is
// looked at once per run. Called from the render's worker threads at once, so it must not
// change what it holds.
using ExponentColouring =
    std::function<void(const float* exponents, std::size_t count, PixelColour* colours)>;

// The program's own colours, black where the scan writes no pixel, as a fresh render has them.
void program_colours(const float* exponents, std::size_t count, PixelColour* colours);

// The colours of count pixels of n x n samples each into rgb (3 bytes a pixel): pixel p is the
// mean of samples[j * samples_per_sub_row + p * n + i] for i, j below n, each channel rounded
// to the nearest level, so that equal samples give their own colour. colours is room for the
// samples' colours, kept between calls.
void mean_colours(const float* samples, std::size_t samples_per_sub_row, std::uint32_t count,
                  std::uint32_t n, const ExponentColouring& colouring,
                  std::vector<PixelColour>& colours, std::uint8_t* rgb);
