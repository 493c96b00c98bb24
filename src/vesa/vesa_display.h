// The display as the mode setup left it: one screen, one window. Only src/vesa includes this;
// vesa_mode.cc holds the one record, and the pixel access reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/card/video_bios.h"

namespace vesa_internal {

// The routine that positions the window: the mode's own window function, called directly,
// or, when the mode offers none, our routine that goes through interrupt 10h.
struct WindowFunction {
  platform::FarPointer bios_routine;
  void (*own_routine)(platform::BiosRegisters& registers) = nullptr;
};

struct Display {
  // Where the BIOS fills in its VbeInfoBlock and ModeInfoBlock.
  std::array<std::uint8_t, platform::kVbeInfoBlockBytes> controller_info{};
  std::array<std::uint8_t, platform::kVbeInfoBlockBytes> mode_info{};
  std::uint16_t bytes_per_line = 0;
  std::uint16_t window_granularity_kib = 0;
  std::uint8_t window_number = 0;  // 0 = window A, 1 = window B
  std::uint16_t window_segment = 0;
  WindowFunction window_function{};
  std::uint16_t current_bank = 0;  // the bank the window shows; only vesa_set_bank moves it
  // Counts the window's moves and mode sets, so that what was learnt of the window's memory
  // can tell that it is out of date.
  std::uint32_t window_moves = 0;
};

// The display of vesa_init and vesa_set_bank.
const Display& display();

}  // namespace vesa_internal
