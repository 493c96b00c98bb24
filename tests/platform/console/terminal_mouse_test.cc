/*
 * Checks the two steps from a mouse report to picture pixels: parsing the report's parameters and
 * final byte, and finding the pixels that a terminal cell shows. The second step rests on a layout
 * computed for a given terminal and picture size.
 */
#include "platform/console/terminal_mouse.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/view/terminal_view.h"

namespace platform {

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// TerminalMouse and outside the unnamed one. Without it a failed comparison would show raw bytes.
void PrintTo(const TerminalMouse& mouse, std::ostream* out) {
  *out << "button " << mouse.button << (mouse.motion ? " motion" : "")
       << (mouse.shift ? " shift" : "") << (mouse.pressed ? " pressed" : " released") << " at "
       << mouse.column << "," << mouse.row << " wheel " << static_cast<int>(mouse.wheel);
}

namespace {

TEST(TerminalMouse, SgrReportsOfButtonsAndTheWheelAreReadAndOthersRefused) {
  using Wheel = TerminalMouse::Wheel;
  // The first parameter is a sum: 4 for Shift, 32 for motion, 64 for the wheel, and the button in
  // the low bits. So 36 is a drag of button 0 with Shift, and 68 is the wheel turned away with
  // Shift. Wheel turns carry button 3, as a motion without a button does.
  const struct {
    const char* parameters;
    char final_byte;
    std::optional<TerminalMouse> mouse;
  } cases[] = {
      {"0;10;5", 'M', TerminalMouse{0, false, false, true, 10, 5}},
      {"0;10;5", 'm', TerminalMouse{0, false, false, false, 10, 5}},
      {"32;80;24", 'M', TerminalMouse{0, true, false, true, 80, 24}},  // a drag's motion
      {"36;7;8", 'M', TerminalMouse{0, true, true, true, 7, 8}},       // the same with Shift
      {"35;7;8", 'M', TerminalMouse{3, true, false, true, 7, 8}},      // a motion, no button
      {"2;1;1", 'M', TerminalMouse{2, false, false, true, 1, 1}},      // right button
      {"1;300;200", 'M', TerminalMouse{1, false, false, true, 300, 200}},
      {"64;4;9", 'M', TerminalMouse{3, false, false, true, 4, 9, Wheel::kAway}},
      {"65;4;9", 'M', TerminalMouse{3, false, false, true, 4, 9, Wheel::kTowards}},
      {"68;4;9", 'M', TerminalMouse{3, false, true, true, 4, 9, Wheel::kAway}},  // with Shift
      {"64;1;1", 'm', std::nullopt},  // the wheel has no release
      {"96;1;1", 'M', std::nullopt},  // nor a motion
      {"66;1;1", 'M', std::nullopt},  // the side wheel
      {"67;1;1", 'M', std::nullopt},
      {"128;1;1", 'M', std::nullopt},  // buttons 8 to 11
      {"0;10", 'M', std::nullopt},
      {"0;10;5;", 'X', std::nullopt},
      {"0;a;5", 'M', std::nullopt},
      {"0;0;5", 'M', std::nullopt},  // columns count from 1
      {"", 'M', std::nullopt},
      {"0;999999999999;5", 'M', std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.parameters) + c.final_byte);
    // Compares optionals, so a refused report must give an empty one and not merely a different
    // mouse.
    EXPECT_EQ(parse_sgr_mouse(c.parameters, c.final_byte), c.mouse);
  }
}

// On an 80 x 24 terminal the picture is 61 cells wide from column 9, 23 lines of two samples.
TEST(TerminalMouse, ACellShowsThePixelsOfItsTwoSamples) {
  const TerminalLayout layout = terminal_layout({80, 24}, 640, 480);
  // The cases below are worked out from these three values, so a different layout stops the test
  // here.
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
    // For a cell off the picture only the refusal counts; the spans are not looked at.
    if (!c.on_picture) continue;
    EXPECT_EQ(x.first, c.x.first);
    EXPECT_EQ(x.end, c.x.end);
    EXPECT_EQ(y.first, c.y.first);
    EXPECT_EQ(y.end, c.y.end);
  }
}

}  // namespace
}  // namespace platform
