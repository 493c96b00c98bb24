// Mode setup through the VBE services and the bank switching of the 64 KiB window.
#include "platform/card/video_bios.h"
#include "vesa/vesa.h"
#include "vesa/vesa_display.h"

namespace {

using vesa_internal::Display;
using vesa_internal::WindowFunction;

// The one screen: set up by vesa_init, its window moved by vesa_set_bank.
Display the_display;

constexpr std::uint16_t kReturnControllerInfo = 0x4F00;
constexpr std::uint16_t kReturnModeInfo = 0x4F01;
constexpr std::uint16_t kSetMode = 0x4F02;
constexpr std::uint16_t kWindowControl = 0x4F05;
constexpr std::uint8_t kSetWindowPosition = 0x00;  // BH of 4F05h

// ModeInfoBlock fields that the setup uses.
constexpr std::size_t kModeAttributes = 0x00;
constexpr std::size_t kWinAAttributes = 0x02;
constexpr std::size_t kWinBAttributes = 0x03;
constexpr std::size_t kWinGranularity = 0x04;
constexpr std::size_t kWinASegment = 0x08;
constexpr std::size_t kWinBSegment = 0x0A;
constexpr std::size_t kWinFuncPtr = 0x0C;
constexpr std::size_t kBytesPerScanLine = 0x10;

constexpr std::uint16_t kModeSupported = 0x0001;
constexpr std::uint8_t kWindowReadable = 0x02;
constexpr std::uint8_t kWindowWriteable = 0x04;

std::uint16_t mode_info_word(std::size_t offset) {
  const auto& mode_info = the_display.mode_info;
  return static_cast<std::uint16_t>(mode_info[offset] | (mode_info[offset + 1] << 8));
}

// The fallback window function, for modes whose WinFuncPtr is null.
void vesa_window_by_interrupt(platform::BiosRegisters& registers) {
  platform::video_bios().interrupt_10h(registers);
}

// The window must start at every bank's first byte, so its step must divide 64 KiB; a step of
// 0 would divide by zero.
bool granularity_usable(std::uint16_t granularity) {
  return granularity != 0 && 64 % granularity == 0;
}

// Pixels are read back through the same window, so it must be readable as well as writeable.
bool chosen_window_readable() {
  const std::size_t attributes = the_display.window_number == 0 ? kWinAAttributes : kWinBAttributes;
  return (the_display.mode_info[attributes] & kWindowReadable) != 0;
}

}  // namespace

const Display& vesa_internal::display() { return the_display; }

bool vesa_init(std::uint16_t mode) {
  platform::VideoBios& bios = platform::video_bios();
  Display& display = the_display;

  platform::BiosRegisters controller;
  controller.ax = kReturnControllerInfo;
  controller.es_di = display.controller_info.data();
  bios.interrupt_10h(controller);
  if (controller.ax != platform::kVbeSuccess) return false;

  platform::BiosRegisters information;
  information.ax = kReturnModeInfo;
  information.cx = mode;
  information.es_di = display.mode_info.data();
  bios.interrupt_10h(information);

  display.bytes_per_line = mode_info_word(kBytesPerScanLine);
  display.window_granularity_kib = mode_info_word(kWinGranularity);

  if ((display.mode_info[kWinAAttributes] & kWindowWriteable) != 0) {
    display.window_number = 0;
    display.window_segment = mode_info_word(kWinASegment);
  } else {
    display.window_number = 1;
    display.window_segment = mode_info_word(kWinBSegment);
  }

  const platform::FarPointer routine{mode_info_word(kWinFuncPtr), mode_info_word(kWinFuncPtr + 2)};
  display.window_function = routine.is_null() ? WindowFunction{routine, &vesa_window_by_interrupt}
                                              : WindowFunction{routine, nullptr};

  if (information.ax != platform::kVbeSuccess) return false;
  if ((mode_info_word(kModeAttributes) & kModeSupported) == 0) return false;
  if (!granularity_usable(display.window_granularity_kib) || !chosen_window_readable())
    return false;

  platform::BiosRegisters set_mode;
  set_mode.ax = kSetMode;
  set_mode.bx = mode;
  bios.interrupt_10h(set_mode);
  if (set_mode.ax != platform::kVbeSuccess) return false;

  display.current_bank = 1;
  vesa_set_bank(0);
  return true;
}

void vesa_set_bank(std::uint16_t bank) {
  Display& display = the_display;
  if (bank == display.current_bank) return;
  display.current_bank = bank;
  const std::uint32_t position =
      (std::uint32_t{bank} * 64) / std::uint32_t{display.window_granularity_kib};

  platform::BiosRegisters registers;
  registers.ax = kWindowControl;
  registers.bx = static_cast<std::uint16_t>((kSetWindowPosition << 8) | display.window_number);
  registers.dx = static_cast<std::uint16_t>(position & 0xFFFF);
  if (display.window_function.own_routine != nullptr) {
    display.window_function.own_routine(registers);
  } else {
    platform::video_bios().far_call(display.window_function.bios_routine, registers);
  }
}
