// A drag of the mouse over the picture, from the press to the release, turned into a frame of
// picture pixels. Where the view shows several pixels at one place (a terminal cell), the frame
// takes in all of them, at the start and at the end of the drag.
#pragma once

#include <optional>

#include "platform/view/pointer_request.h"
#include "platform/view/terminal_view.h"

namespace platform {

// The pixels one place of the view shows: columns x.first..x.end - 1, rows y.first..y.end - 1.
struct PixelArea {
  PixelSpan x, y;
};

class PointerDrag {
 public:
  void begin(const PixelArea& at);
  void move_to(const PixelArea& at);
  bool active() const { return active_; }
  // The frame from the start to where the pointer is, shaped, as the view shows it; nothing
  // when it would make no view.
  std::optional<PointerFrame> frame(FrameShaper shaper, bool free_shape) const;
  // Ends the drag: the request when the frame makes a view, else nothing (a click).
  std::optional<PointerRequest> end(FrameShaper shaper, bool free_shape);

 private:
  bool active_ = false;
  PixelArea start_, current_;
};

}  // namespace platform
