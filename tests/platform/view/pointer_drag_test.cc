#include "platform/view/pointer_drag.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

// A shaper that keeps the frame as dragged and refuses frames narrower than 4 pixels, and one
// that records what it was given.
std::optional<PointerFrame> at_least_four_wide(const PointerFrame& drag, bool) {
  if (std::abs(drag.x2 - drag.x1) + 1 < 4) return std::nullopt;
  return drag;
}

PointerFrame last_drag;
bool last_free = false;
std::optional<PointerFrame> recording(const PointerFrame& drag, bool free_shape) {
  last_drag = drag;
  last_free = free_shape;
  return PointerFrame{0, 0, 9, 9};
}

PixelArea pixel(int x, int y) { return {{x, x + 1}, {y, y + 1}}; }

// A drag takes in every pixel of the places it starts and ends on, in either direction.
TEST(PointerDrag, TheFrameTakesInThePixelsOfTheStartAndTheEnd) {
  const struct {
    const char* name;
    PixelArea start, end;
    PointerFrame frame;
  } cases[] = {
      {"single pixels", pixel(10, 20), pixel(30, 40), {10, 20, 30, 40}},
      {"single pixels, up and left", pixel(30, 40), pixel(10, 20), {30, 40, 10, 20}},
      // Terminal cells of 8 x 20 pixels: the frame runs from the far edge to the far edge.
      {"cells down and right", {{8, 16}, {20, 40}}, {{24, 32}, {60, 80}}, {8, 20, 31, 79}},
      {"cells up and left", {{24, 32}, {60, 80}}, {{8, 16}, {20, 40}}, {31, 79, 8, 20}},
      {"one cell", {{8, 16}, {20, 40}}, {{8, 16}, {20, 40}}, {8, 20, 15, 39}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PointerDrag drag;
    drag.begin(c.start);
    drag.move_to(c.end);
    ASSERT_TRUE(drag.active());
    EXPECT_EQ(drag.frame(&recording, true), (PointerFrame{0, 0, 9, 9}));
    EXPECT_EQ(last_drag, c.frame);
    EXPECT_TRUE(last_free);
    const std::optional<PointerRequest> request = drag.end(&recording, false);
    EXPECT_FALSE(last_free);
    EXPECT_FALSE(drag.active());
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->kind, PointerRequest::Kind::kZoomIn);
    EXPECT_EQ(request->frame, (PointerFrame{0, 0, 9, 9}));
  }
}

// A frame the shaper refuses is a click: no request, and the drag is over all the same.
TEST(PointerDrag, AFrameTooSmallOrNoShaperMakesNoRequest) {
  PointerDrag drag;
  EXPECT_FALSE(drag.frame(&at_least_four_wide, false).has_value()) << "no drag yet";
  drag.begin(pixel(100, 100));
  drag.move_to(pixel(102, 150));
  EXPECT_FALSE(drag.frame(&at_least_four_wide, false).has_value());
  drag.move_to(pixel(103, 150));
  EXPECT_TRUE(drag.frame(&at_least_four_wide, false).has_value());
  EXPECT_FALSE(drag.frame(nullptr, false).has_value());
  drag.move_to(pixel(101, 101));
  EXPECT_FALSE(drag.end(&at_least_four_wide, false).has_value());
  EXPECT_FALSE(drag.active());
  drag.move_to(pixel(300, 300));
  EXPECT_FALSE(drag.active()) << "a move after the release starts nothing";
}

}  // namespace
}  // namespace platform
