// What the live view's tests share: the card's display memory filled as the display code fills
// it, a picture of four coloured quadrants, and polling the view for a while.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/card/emulated_card.h"
#include "platform/view/live_view.h"
#include "record/picture_size.h"
#include "support/terminal_screen.h"

namespace platform::view_testing {

using testing_support::CellColour;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// Display memory through the card's BIOS, as the display code fills it

inline void set_mode_112h() {
  BiosRegisters registers;
  registers.ax = kVbeSetMode;
  registers.bx = kVbeMode640x480x24;
  emulated_card().interrupt_10h(registers);
  ASSERT_EQ(registers.ax, kVbeSuccess);
}

// Writes the whole picture (row-major, red-green-blue per pixel) bank by bank.
template <typename ColourOf>
void draw_picture(ColourOf colour_of) {
  EmulatedCard& card = emulated_card();
  const std::size_t pitch = card.bytes_per_line();
  std::vector<std::uint8_t> linear(pitch * kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const CellColour colour = colour_of(x, y);
      std::uint8_t* pixel =
          &linear[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(y) * pitch];
      pixel[0] = static_cast<std::uint8_t>(colour.blue);
      pixel[1] = static_cast<std::uint8_t>(colour.green);
      pixel[2] = static_cast<std::uint8_t>(colour.red);
    }
  }
  for (std::size_t bank = 0; bank * 0x10000 < linear.size(); ++bank) {
    BiosRegisters registers;
    registers.ax = kVbeWindowControl;
    registers.dx = static_cast<std::uint16_t>(bank * 64 / 64);  // granularity 64 KiB
    card.interrupt_10h(registers);
    const std::size_t count = std::min<std::size_t>(0x10000, linear.size() - bank * 0x10000);
    card.write_block(kCardWindowSegment, 0, linear.data() + bank * 0x10000, count);
  }
  ASSERT_TRUE(std::equal(linear.begin(), linear.end(), card.memory()));
}

inline void keep_polling(LiveView& view, std::chrono::milliseconds how_long) {
  const auto end = Clock::now() + how_long;
  while (Clock::now() < end) {
    view.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline const CellColour kTopLeft{250, 20, 30}, kTopRight{40, 240, 60}, kBottomLeft{70, 80, 230},
    kBottomRight{200, 210, 190}, kCentre{5, 6, 7};

inline CellColour quadrants(int x, int y) {
  if (y < kPictureHeight / 2) return x < kPictureWidth / 2 ? kTopLeft : kTopRight;
  return x < kPictureWidth / 2 ? kBottomLeft : kBottomRight;
}

}  // namespace platform::view_testing
