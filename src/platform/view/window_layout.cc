/*
 * Places the picture in a drawable and takes drawable points back to picture pixels. The rectangle
 * from the first function is the input of the second, so both must be given the same picture size,
 * and a new drawable size needs a new rectangle before points are looked up.
 */
#include "platform/view/window_layout.h"

#include <algorithm>

namespace platform {

PictureRect window_picture_rect(int drawable_width, int drawable_height, int picture_width,
                                int picture_height) {
  PictureRect rect;
  // Guards the divisions below. The empty rectangle makes picture_pixel_at return false, even with
  // clamp.
  if (drawable_width <= 0 || drawable_height <= 0 || picture_width <= 0 || picture_height <= 0)
    return rect;
  // The tighter side decides: 640 x 480 in 1500 x 1000 gives min(2, 2) = 2, so 1280 x 960 at (110,
  // 20).
  const int scale = std::min(drawable_width / picture_width, drawable_height / picture_height);
  if (scale >= 1) {
    // Whole multiples only: every pixel of the picture becomes a square of the same size.
    rect.width = picture_width * scale;
    rect.height = picture_height * scale;
  } else if (long{drawable_width} * picture_height <= long{drawable_height} * picture_width) {
    // The width is the tighter side here: 640 x 480 in 320 x 400 becomes 320 x 240 at y = 80. The
    // max keeps at least one row in a very narrow drawable.
    rect.width = drawable_width;
    rect.height =
        std::max(1, static_cast<int>(long{drawable_width} * picture_height / picture_width));
  } else {
    rect.height = drawable_height;
    rect.width =
        std::max(1, static_cast<int>(long{drawable_height} * picture_width / picture_height));
  }
  rect.x = (drawable_width - rect.width) / 2;
  rect.y = (drawable_height - rect.height) / 2;
  return rect;
}

bool picture_pixel_at(const PictureRect& rect, int picture_width, int picture_height, int x, int y,
                      bool clamp, int& pixel_x, int& pixel_y) {
  if (rect.width <= 0 || rect.height <= 0) return false;
  const bool inside =
      x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
  if (!inside && !clamp) return false;
  // Floor division, so that points left of or above the picture stay outside it.
  const auto along = [](int offset, int shown, int size) {
    const long scaled = long{offset} * size;
    const long pixel = scaled >= 0 ? scaled / shown : -((-scaled + shown - 1) / shown);
    // With 640 pixels shown over 1280, offset 1279 gives pixel 639; offset 1400 would give 700 and
    // is held to 639.
    return static_cast<int>(std::clamp<long>(pixel, 0, size - 1));
  };
  pixel_x = along(x - rect.x, rect.width, picture_width);
  pixel_y = along(y - rect.y, rect.height, picture_height);
  return true;
}

}  // namespace platform
