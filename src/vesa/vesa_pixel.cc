// Single pixels of the true-colour screen: three bytes, blue at the lowest address.
#include <cstring>

#include "platform/card/video_bios.h"
#include "vesa/vesa.h"
#include "vesa/vesa_display.h"

namespace {

using vesa_internal::display;

// A bank is one window's worth of display memory.
constexpr std::uint32_t kBankBytes = platform::kVbeWindowBytes;
constexpr std::uint16_t kLastOffset = static_cast<std::uint16_t>(kBankBytes - 1);
// The first byte of a pixel at which it no longer fits in the rest of its bank.
constexpr std::uint16_t kFirstStraddlingOffset = static_cast<std::uint16_t>(kBankBytes - 2);

// The linear address of the pixel's first byte, modulo 2^32.
std::uint32_t pixel_address(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint32_t>(x) * 3u +
         static_cast<std::uint32_t>(y) * std::uint32_t{display().bytes_per_line};
}

}  // namespace

void vesa_put_pixel(std::int32_t x, std::int32_t y, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue) {
  const std::uint32_t address = pixel_address(x, y);
  const std::uint16_t offset = static_cast<std::uint16_t>(address % kBankBytes);
  const std::uint16_t bank = static_cast<std::uint16_t>(address / kBankBytes);
  const std::uint32_t packed = (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(packed & 0xFF),
                                 static_cast<std::uint8_t>((packed >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((packed >> 16) & 0xFF)};

  // The window is already in place for nearly every pixel.
  if (bank != display().current_bank) vesa_set_bank(bank);
  platform::VideoBios& bios = platform::video_bios();
  const std::uint16_t segment = display().window_segment;
  if (offset < kFirstStraddlingOffset) {
    bios.write_block(segment, offset, bytes, 3);
    return;
  }
  // The pixel straddles two banks: the switch follows the last byte of the lower bank.
  const std::uint16_t next_bank = static_cast<std::uint16_t>(bank + 1);
  bios.write_byte(segment, offset, bytes[0]);
  if (offset == kLastOffset) vesa_set_bank(next_bank);
  bios.write_byte(segment, static_cast<std::uint16_t>(offset + 1), bytes[1]);
  if (offset == kFirstStraddlingOffset) vesa_set_bank(next_bank);
  bios.write_byte(segment, static_cast<std::uint16_t>(offset + 2), bytes[2]);
}

VesaPixelWriter::VesaPixelWriter()
    : bios_(platform::video_bios()),
      bytes_per_line_(display().bytes_per_line),
      window_moves_(&display().window_moves) {}

void VesaPixelWriter::put_pixel_elsewhere(std::int32_t x, std::int32_t y, std::uint8_t red,
                                          std::uint8_t green, std::uint8_t blue) {
  const std::uint32_t address = pixel_address(x, y);
  const std::uint16_t offset = static_cast<std::uint16_t>(address % kBankBytes);
  const std::uint16_t bank = static_cast<std::uint16_t>(address / kBankBytes);
  if (bank != display().current_bank) vesa_set_bank(bank);
  if (display().window_moves != window_moves_seen_ || window_.size_bytes == 0) {
    window_ = bios_.direct_window(display().window_segment);
    window_bank_ = display().current_bank;
    window_moves_seen_ = display().window_moves;
  }
  if (std::size_t{offset} + 3 > window_.size_bytes) {
    vesa_put_pixel(x, y, red, green, blue);
    return;
  }
  write_in_window(offset, red, green, blue);
}

void vesa_get_pixel(std::int32_t x, std::int32_t y, std::uint8_t& red, std::uint8_t& green,
                    std::uint8_t& blue) {
  const std::uint32_t address = pixel_address(x, y);
  const std::uint16_t offset = static_cast<std::uint16_t>(address % kBankBytes);
  const std::uint16_t bank = static_cast<std::uint16_t>(address / kBankBytes);
  std::uint8_t bytes[3];

  vesa_set_bank(bank);
  platform::VideoBios& bios = platform::video_bios();
  const std::uint16_t segment = display().window_segment;
  if (offset < kFirstStraddlingOffset) {
    bios.read_block(segment, offset, bytes, 3);
  } else {
    const std::uint16_t next_bank = static_cast<std::uint16_t>(bank + 1);
    bytes[0] = bios.read_byte(segment, offset);
    if (offset == kLastOffset) vesa_set_bank(next_bank);
    bytes[1] = bios.read_byte(segment, static_cast<std::uint16_t>(offset + 1));
    if (offset == kFirstStraddlingOffset) vesa_set_bank(next_bank);
    bytes[2] = bios.read_byte(segment, static_cast<std::uint16_t>(offset + 2));
  }
  red = bytes[2];
  green = bytes[1];
  blue = bytes[0];
}

void vesa_get_row_bytes(std::int32_t y, std::int32_t x1, std::int32_t x2, std::uint8_t* bytes) {
  if (x2 < x1) return;
  // The window moves as for vesa_get_pixel on each pixel in turn; the pixels that lie wholly in
  // one bank are read in one block.
  const auto count = static_cast<std::size_t>(x2 - x1) + 1;
  platform::VideoBios& bios = platform::video_bios();
  const std::uint32_t first_address = pixel_address(x1, y);
  for (std::size_t i = 0; i < count;) {
    const std::uint32_t address = first_address + 3u * static_cast<std::uint32_t>(i);
    const std::uint16_t offset = static_cast<std::uint16_t>(address % kBankBytes);
    const std::uint16_t bank = static_cast<std::uint16_t>(address / kBankBytes);
    std::uint8_t* pixel = bytes + 3 * i;
    if (offset >= kFirstStraddlingOffset) {
      vesa_get_pixel(x1 + static_cast<std::int32_t>(i), y, pixel[2], pixel[1], pixel[0]);
      ++i;
      continue;
    }
    // The pixels from this one on that still fit wholly before the bank's end.
    const std::size_t fitting = (kFirstStraddlingOffset - 1u - offset) / 3u + 1u;
    const std::size_t span = count - i < fitting ? count - i : fitting;
    if (bank != display().current_bank) vesa_set_bank(bank);
    bios.read_block(display().window_segment, offset, pixel, 3 * span);
    i += span;
  }
}

void vesa_bytes_to_planes(const std::uint8_t* bytes, std::size_t count, std::uint8_t* red,
                          std::uint8_t* green, std::uint8_t* blue) {
  // Four pixels at a time: their twelve bytes are read before any plane is written, so a store
  // to a plane (which might be the same memory, for all the compiler knows) forces no reload.
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    std::uint8_t b[12];
    std::memcpy(b, bytes + 3 * i, 12);
    const std::uint8_t r4[4] = {b[2], b[5], b[8], b[11]};
    const std::uint8_t g4[4] = {b[1], b[4], b[7], b[10]};
    const std::uint8_t b4[4] = {b[0], b[3], b[6], b[9]};
    std::memcpy(red + i, r4, 4);
    std::memcpy(green + i, g4, 4);
    std::memcpy(blue + i, b4, 4);
  }
  for (; i < count; ++i) {
    red[i] = bytes[3 * i + 2];
    green[i] = bytes[3 * i + 1];
    blue[i] = bytes[3 * i];
  }
}
