#include "platform/window_layout.h"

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

}  // namespace
}  // namespace platform
