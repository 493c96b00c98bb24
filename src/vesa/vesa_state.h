// The display state shared by the mode setup and the pixel access: one screen, one window.
#pragma once

#include <array>
#include <cstdint>

#include "platform/video_bios.h"

namespace vesa_state {

inline constexpr std::size_t kInfoBlockBytes = 256;

// The routine that positions the window: the mode's own window function, called directly,
// or, when the mode offers none, our routine that goes through interrupt 10h.
struct WindowFunction {
  platform::FarPointer bios_routine;
  void (*own_routine)(platform::BiosRegisters& registers) = nullptr;
};

extern std::array<std::uint8_t, kInfoBlockBytes> controller_info;
extern std::array<std::uint8_t, kInfoBlockBytes> mode_info;
extern std::uint16_t bytes_per_line;
extern std::uint16_t window_granularity;  // KiB
extern std::uint8_t window_number;        // 0 = window A, 1 = window B
extern std::uint16_t window_segment;
extern WindowFunction window_function;
extern std::uint16_t current_bank;

}  // namespace vesa_state
