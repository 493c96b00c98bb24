// The true-colour display: mode setup through the VESA BIOS Extensions, the 64 KiB window
// moved bank by bank, and pixels read and written in red, green, blue order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/card/vbe_numbers.h"
#include "platform/card/video_bios.h"

inline constexpr std::uint16_t kMode640x480TrueColour = platform::kVbeMode640x480x24;

bool vesa_init(std::uint16_t mode);
void vesa_set_bank(std::uint16_t bank);
void vesa_put_pixel(std::int32_t x, std::int32_t y, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue);

// Writes pixels as vesa_put_pixel does, for a scan that writes them one after another: while the
// window stays, a pixel wholly inside it goes straight to the memory the BIOS says it shows,
// without a call (where the BIOS offers none, or the pixel straddles two banks, through
// vesa_put_pixel). For the time of one scan, with the BIOS and the mode of its start.
class VesaPixelWriter {
 public:
  VesaPixelWriter();
  // Inline: the scan writes every pixel here, and the call would cost as much as the write.
  void put_pixel(std::int32_t x, std::int32_t y, std::uint8_t red, std::uint8_t green,
                 std::uint8_t blue) {
    const std::uint32_t address =
        static_cast<std::uint32_t>(x) * 3u + static_cast<std::uint32_t>(y) * bytes_per_line_;
    const std::uint32_t offset = address % platform::kVbeWindowBytes;
    if (address / platform::kVbeWindowBytes != window_bank_ ||
        *window_moves_ != window_moves_seen_ || offset + 3 > window_.size_bytes) {
      put_pixel_elsewhere(x, y, red, green, blue);
      return;
    }
    write_in_window(offset, red, green, blue);
  }

 private:
  // The window moved or is to move, or the pixel lies not wholly in what it shows.
  void put_pixel_elsewhere(std::int32_t x, std::int32_t y, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue);

  void write_in_window(std::uint32_t offset, std::uint8_t red, std::uint8_t green,
                       std::uint8_t blue) {
    std::uint8_t* pixel = window_.bytes + offset;
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
    *window_.write_count += 3;
  }

  platform::VideoBios& bios_;
  const std::uint32_t bytes_per_line_;
  const std::uint32_t* const window_moves_;  // the display's count of window moves
  platform::DirectWindow window_{};          // none yet: the first pixel asks for it
  std::uint32_t window_bank_ = 0;            // the bank window_ shows
  std::uint32_t window_moves_seen_ = 0;      // the count when window_ was asked for
};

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
