// The true-colour display: mode setup through the VESA BIOS Extensions, the 64 KiB window
// moved bank by bank, and pixels read and written in red, green, blue order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/card/vbe_numbers.h"

inline constexpr std::uint16_t kMode640x480TrueColour = platform::kVbeMode640x480x24;

bool vesa_init(std::uint16_t mode);
void vesa_set_bank(std::uint16_t bank);
void vesa_put_pixel(std::int32_t x, std::int32_t y, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue);
void vesa_get_pixel(std::int32_t x, std::int32_t y, std::uint8_t& red, std::uint8_t& green,
                    std::uint8_t& blue);

// The pixels (x1, y) to (x2, y), with the window moves and colours of vesa_get_pixel on each in
// turn, as display memory holds them: three bytes each (blue, green, red), into
// bytes[0..3 * (x2 - x1 + 1)). The bytes of a bank are read in one block. For saving whole rows
// quickly, and comparing them without sorting them into planes.
void vesa_get_row_bytes(std::int32_t y, std::int32_t x1, std::int32_t x2, std::uint8_t* bytes);
// Sorts the bytes of `count` pixels, as vesa_get_row_bytes gives them, into planes.
void vesa_bytes_to_planes(const std::uint8_t* bytes, std::size_t count, std::uint8_t* red,
                          std::uint8_t* green, std::uint8_t* blue);
