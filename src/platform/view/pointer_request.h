// What the user asks for with the mouse over the picture: a dragged frame to zoom into, or a
// point to zoom out from. Coordinates are picture pixels (0..639, 0..479).
#pragma once

#include <optional>

namespace platform {

// A rectangle of picture pixels, both corners inclusive; (x1, y1) is where a drag began.
struct PointerFrame {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const PointerFrame&) const = default;
};

struct PointerRequest {
  enum class Kind { kZoomIn, kZoomOut };
  Kind kind = Kind::kZoomIn;
  // Zoom in: the frame as shaped; zoom out: the point in x1, y1.
  PointerFrame frame;
  bool operator==(const PointerRequest&) const = default;
};

// Shapes a dragged frame as the views show it (`free_shape` while Shift is held) and tells
// whether it is big enough to make a view. Set by the program that takes the requests; while
// none is set, the views take no pointer requests at all.
using FrameShaper = std::optional<PointerFrame> (*)(const PointerFrame& drag, bool free_shape);

}  // namespace platform
