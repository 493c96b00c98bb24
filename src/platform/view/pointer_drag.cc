#include "platform/view/pointer_drag.h"

namespace platform {
namespace {

// The corner pixels along one side: from the far edge of the start to the far edge of the end.
void corners(const PixelSpan& start, const PixelSpan& end, int& from, int& to) {
  if (end.first >= start.first) {
    from = start.first;
    to = end.end - 1;
  } else {
    from = start.end - 1;
    to = end.first;
  }
}

}  // namespace

void PointerDrag::begin(const PixelArea& at) {
  active_ = true;
  start_ = current_ = at;
}

void PointerDrag::move_to(const PixelArea& at) {
  if (active_) current_ = at;
}

std::optional<PointerFrame> PointerDrag::frame(FrameShaper shaper, bool free_shape) const {
  if (!active_ || shaper == nullptr) return std::nullopt;
  PointerFrame drag;
  corners(start_.x, current_.x, drag.x1, drag.x2);
  corners(start_.y, current_.y, drag.y1, drag.y2);
  return shaper(drag, free_shape);
}

std::optional<PointerRequest> PointerDrag::end(FrameShaper shaper, bool free_shape) {
  const std::optional<PointerFrame> shaped = frame(shaper, free_shape);
  active_ = false;
  if (!shaped) return std::nullopt;
  return PointerRequest{PointerRequest::Kind::kZoomIn, *shaped};
}

}  // namespace platform
