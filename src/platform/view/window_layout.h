// Where the picture goes in a window of any size: a whole multiple of its size where one fits,
// centred on black; in a window smaller than the picture, shrunk to fit, keeping its shape.
#pragma once

namespace platform {

struct PictureRect {
  int x = 0, y = 0;  // top-left corner in the drawable, in pixels
  int width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};

// `drawable_width` x `drawable_height` are the window's size in pixels (larger than its size in
// points on a HiDPI screen); `picture_width` x `picture_height` the picture's.
PictureRect window_picture_rect(int drawable_width, int drawable_height, int picture_width,
                                int picture_height);

// The picture pixel shown at the drawable's pixel (x, y): false when the point lies outside the
// picture, unless `clamp` holds it to the nearest pixel of the picture.
bool picture_pixel_at(const PictureRect& rect, int picture_width, int picture_height, int x, int y,
                      bool clamp, int& pixel_x, int& pixel_y);

}  // namespace platform
