#include "platform/console/terminal_mouse.h"

#include <gtest/gtest.h>

#include "platform/view/terminal_view.h"

namespace platform {
namespace {

TEST(TerminalMouse, SgrReportsOfButtonsAreReadAndOthersRefused) {
  const struct {
    const char* parameters;
    char final_byte;
    std::optional<TerminalMouse> mouse;
  } cases[] = {
      {"0;10;5", 'M', TerminalMouse{0, false, false, true, 10, 5}},
      {"0;10;5", 'm', TerminalMouse{0, false, false, false, 10, 5}},
      {"32;80;24", 'M', TerminalMouse{0, true, false, true, 80, 24}},  // a drag's motion
      {"36;7;8", 'M', TerminalMouse{0, true, true, true, 7, 8}},       // the same with Shift
      {"2;1;1", 'M', TerminalMouse{2, false, false, true, 1, 1}},      // right button
      {"1;300;200", 'M', TerminalMouse{1, false, false, true, 300, 200}},
      {"64;1;1", 'M', std::nullopt},  // the wheel
      {"65;1;1", 'M', std::nullopt},
      {"0;10", 'M', std::nullopt},
      {"0;10;5;", 'X', std::nullopt},
      {"0;a;5", 'M', std::nullopt},
      {"0;0;5", 'M', std::nullopt},  // columns count from 1
      {"", 'M', std::nullopt},
      {"0;999999999999;5", 'M', std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.parameters) + c.final_byte);
    const std::optional<TerminalMouse> mouse = parse_sgr_mouse(c.parameters, c.final_byte);
    ASSERT_EQ(mouse.has_value(), c.mouse.has_value());
    if (!mouse) continue;
    EXPECT_EQ(mouse->button, c.mouse->button);
    EXPECT_EQ(mouse->motion, c.mouse->motion);
    EXPECT_EQ(mouse->shift, c.mouse->shift);
    EXPECT_EQ(mouse->pressed, c.mouse->pressed);
    EXPECT_EQ(mouse->column, c.mouse->column);
    EXPECT_EQ(mouse->row, c.mouse->row);
  }
}

// On an 80 x 24 terminal the picture is 61 cells wide from column 9, 23 lines of two samples.
TEST(TerminalMouse, ACellShowsThePixelsOfItsTwoSamples) {
  const TerminalLayout layout = terminal_layout({80, 24}, 640, 480);
  ASSERT_EQ(layout.left, 9);
  ASSERT_EQ(layout.picture_columns, 61);
  ASSERT_EQ(layout.picture_pixel_rows, 46);
  const struct {
    const char* name;
    int column, row;
    bool clamp;
    bool on_picture;
    PixelSpan x, y;
  } cases[] = {
      // 640 / 61 and 480 / 46 pixels, rounded down at each edge.
      {"first cell", 9, 0, false, true, {0, 10}, {0, 20}},
      {"second cell of the third line", 10, 2, false, true, {10, 20}, {41, 62}},
      {"last cell", 69, 22, false, true, {629, 640}, {459, 480}},
      {"left of the picture", 8, 0, false, false, {}, {}},
      {"right of it", 70, 0, false, false, {}, {}},
      {"the status line", 20, 23, false, false, {}, {}},
      {"left of it, held to it", 0, 0, true, true, {0, 10}, {0, 20}},
      {"the status line, held to it", 69, 23, true, true, {629, 640}, {459, 480}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PixelSpan x, y;
    ASSERT_EQ(cell_pixels(layout, 640, 480, c.column, c.row, c.clamp, x, y), c.on_picture);
    if (!c.on_picture) continue;
    EXPECT_EQ(x.first, c.x.first);
    EXPECT_EQ(x.end, c.x.end);
    EXPECT_EQ(y.first, c.y.first);
    EXPECT_EQ(y.end, c.y.end);
  }
}

}  // namespace
}  // namespace platform
