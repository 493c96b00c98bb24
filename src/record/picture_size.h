// The picture's size: 640 × 480 pixels, columns 0 to 639 from the left, rows 0 to 479 from the
// top. The display mode, the picture file, the scan and the views all show this one picture.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kPictureWidth = 640;
inline constexpr std::uint16_t kPictureHeight = 480;
inline constexpr std::uint16_t kLastColumn = kPictureWidth - 1;
inline constexpr std::uint16_t kLastRow = kPictureHeight - 1;
