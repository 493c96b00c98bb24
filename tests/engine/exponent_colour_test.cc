/*
 * Runs chosen exponents through colour_of_exponent and compares the bool it returns and, where
 * that is true, the colour it stores. Neighbouring singles pin the borders: -1.5 gives black and
 * the next single above it red 1, while 5 writes nothing.
 */
#include "engine/exponent_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ColourCase {
  float exponent;
  bool written;
  PixelColour colour;
};

TEST(ColourOfExponent, Table) {
  const ColourCase cases[] = {
      {-22026.46484375f, true, {0, 0, 0}},
      {-2.0f, true, {0, 0, 0}},
      {-1.5f, true, {0, 0, 0}},
      {std::nextafter(-1.5f, 0.0f), true, {1, 0, 0}},
      {-1.0f, true, {85, 56, 0}},
      {-0.5f, true, {170, 112, 0}},
      {-0.001f, true, {255, 170, 0}},
      {-0.0f, true, {0, 0, 0}},
      {0.0f, true, {0, 0, 0}},
      {0.5f, true, {12, 0, 25}},
      {1.0f, true, {25, 0, 51}},
      {2.0f, true, {51, 0, 102}},
      {std::nextafter(5.0f, 0.0f), true, {127, 0, 254}},
      {5.0f, false, {}},
      {std::numeric_limits<float>::infinity(), false, {}},
      {kNaN, false, {}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.exponent);
    // No row expects {1, 2, 3}, so a black result must really have been stored.
    PixelColour colour{1, 2, 3};
    EXPECT_EQ(colour_of_exponent(c.exponent, colour), c.written);
    if (c.written) {
      EXPECT_EQ(colour, c.colour);
    }
  }
}

}  // namespace
