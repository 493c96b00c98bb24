#include "platform/view/window_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(WindowLayout, WholeMultiplesCentredAndShrunkToFitBelowOneTimes) {
  const struct {
    int width, height;
    PictureRect rect;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},        // the default size
      {1280, 960, {0, 0, 1280, 960}},      // twice, as on a HiDPI screen at 200 %
      {1920, 1440, {0, 0, 1920, 1440}},    // three times
      {1279, 959, {319, 239, 640, 480}},   // just short of twice: once, centred
      {1000, 700, {180, 110, 640, 480}},   // once, with a border on every side
      {3000, 1000, {860, 20, 1280, 960}},  // the height decides
      {2000, 1500, {40, 30, 1920, 1440}},  // three times, a band all round
      {2560, 1440, {320, 0, 1920, 1440}},  // the height decides at three times
      {320, 240, {0, 0, 320, 240}},        // below once: shrunk, keeping the shape
      {400, 480, {0, 90, 400, 300}},       // the width decides
      {639, 100, {253, 0, 133, 100}},      // the height decides
      {1, 1, {0, 0, 1, 1}},                // never less than a pixel
      {0, 480, {0, 0, 0, 0}},              // nothing to draw on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const PictureRect rect = window_picture_rect(c.width, c.height, 640, 480);
    EXPECT_EQ(rect, c.rect) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
  }
}

// Points of the window back to picture pixels, for the mouse: every pixel's square maps to that
// pixel, the black border to none, or to the nearest edge pixel when held to the picture.
TEST(WindowLayout, APointOfTheWindowIsThePicturePixelShownThere) {
  const struct {
    const char* name;
    PictureRect rect;
    int x, y;
    bool clamp;
    bool on_picture;
    int pixel_x, pixel_y;
  } cases[] = {
      {"top-left corner, once", {0, 0, 640, 480}, 0, 0, false, true, 0, 0},
      {"bottom-right corner, once", {0, 0, 640, 480}, 639, 479, false, true, 639, 479},
      {"twice: both points of a square", {0, 0, 1280, 960}, 201, 101, false, true, 100, 50},
      {"twice: the square's first point", {0, 0, 1280, 960}, 200, 100, false, true, 100, 50},
      {"centred: the border's offset", {180, 110, 640, 480}, 180, 110, false, true, 0, 0},
      {"left of the picture", {180, 110, 640, 480}, 179, 200, false, false, 0, 0},
      {"below the picture", {180, 110, 640, 480}, 300, 590, false, false, 0, 0},
      {"left of it, held to it", {180, 110, 640, 480}, 10, 200, true, true, 0, 90},
      {"below it, held to it", {180, 110, 640, 480}, 300, 900, true, true, 120, 479},
      {"shrunk to half", {0, 0, 320, 240}, 319, 1, false, true, 638, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int pixel_x = 0, pixel_y = 0;
    EXPECT_EQ(picture_pixel_at(c.rect, 640, 480, c.x, c.y, c.clamp, pixel_x, pixel_y),
              c.on_picture);
    if (!c.on_picture) continue;
    EXPECT_EQ(pixel_x, c.pixel_x);
    EXPECT_EQ(pixel_y, c.pixel_y);
  }
}

}  // namespace
}  // namespace platform
