// What the user asks for with the mouse over the picture: a dragged frame to zoom into, or a
// point to zoom out from. Coordinates are picture pixels (0..639, 0..479).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// A rectangle of picture pixels, both corners inclusive; (x1, y1) is where a drag began.
struct PointerFrame {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const PointerFrame&) const = default;
};

struct PointerRequest {
  // kZoomIn: a dragged frame; kZoomOut: a right click; kWheelIn, kWheelOut: the wheel turned
  // away from or towards the user, zooming in or out by 2 about the pointer; kBack: Backspace
  // over the waiting picture, back to the view this one came from.
  enum class Kind { kZoomIn, kZoomOut, kWheelIn, kWheelOut, kBack };
  Kind kind = Kind::kZoomIn;
  // Zoom in: the frame as shaped; zoom out and the wheel: the point in x1, y1; back: unused.
  PointerFrame frame;
  bool operator==(const PointerRequest&) const = default;
};

// Shapes a dragged frame as the views show it (`free_shape` while Shift is held) and tells
// whether it is big enough to make a view. Set by the program that takes the requests; while
// none is set, the views take no pointer requests at all.
using FrameShaper = std::optional<PointerFrame> (*)(const PointerFrame& drag, bool free_shape);

// The plane's point under the pointer at picture pixel (x, y), as the views show it while the
// pointer moves over the picture (window title, terminal status line), for example
// "a 3.41250, b 3.87500". Set by the program that knows the job; empty: no readout.
using PointReadout = std::function<std::string(int x, int y)>;

}  // namespace platform
