// Rows of the screen coded before the save, while the scan waits for its next row: the save of
// whole rows then only has to check that the screen still shows what was coded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/picture_size.h"

inline constexpr std::uint16_t kRowAheadWidth = kPictureWidth;  // whole rows only
inline constexpr std::uint16_t kRowsAheadAtMost = kPictureHeight;

// The bytes coded ahead for row y, when the row's pixels (as vesa_get_row_bytes gives them) are
// still those that were coded; false when the row was not coded ahead or shows anything else.
bool pcx_coded_ahead(std::uint16_t y, const std::uint8_t* pixel_bytes, const std::uint8_t*& coded,
                     std::size_t& count);
