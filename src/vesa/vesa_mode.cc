// Mode setup through the VBE services and the bank switching of the 64 KiB window.
#include "platform/card/video_bios.h"
#include "vesa/vesa.h"
#include "vesa/vesa_display.h"

namespace {

using vesa_internal::Display;
using vesa_internal::WindowFunction;

// The one screen: set up by vesa_init, its window moved by vesa_set_bank. File-scope because
// the display calls, like the BIOS they stand on, take no screen: there is only one.
Display the_display;

namespace field = platform::mode_info_block;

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
  return granularity != 0 && platform::kVbeWindowKib % granularity == 0;
}

// Pixels are read back through the same window, so it must be readable as well as writeable.
bool chosen_window_readable() {
  const std::size_t attributes =
      the_display.window_number == 0 ? field::kWinAAttributes : field::kWinBAttributes;
  return (the_display.mode_info[attributes] & platform::kVbeWindowReadable) != 0;
}

}  // namespace

const Display& vesa_internal::display() { return the_display; }

bool vesa_init(std::uint16_t mode) {
  platform::VideoBios& bios = platform::video_bios();
  Display& display = the_display;

  platform::BiosRegisters controller;
  controller.ax = platform::kVbeReturnControllerInfo;
  controller.es_di = display.controller_info.data();
  bios.interrupt_10h(controller);
  if (controller.ax != platform::kVbeSuccess) return false;

  platform::BiosRegisters information;
  information.ax = platform::kVbeReturnModeInfo;
  information.cx = mode;
  information.es_di = display.mode_info.data();
  bios.interrupt_10h(information);

  display.bytes_per_line = mode_info_word(field::kBytesPerScanLine);
  display.window_granularity_kib = mode_info_word(field::kWinGranularity);

  if ((display.mode_info[field::kWinAAttributes] & platform::kVbeWindowWriteable) != 0) {
    display.window_number = 0;
    display.window_segment = mode_info_word(field::kWinASegment);
  } else {
    display.window_number = 1;
    display.window_segment = mode_info_word(field::kWinBSegment);
  }

  const platform::FarPointer routine{mode_info_word(field::kWinFuncPtr),
                                     mode_info_word(field::kWinFuncPtr + 2)};
  display.window_function = routine.is_null() ? WindowFunction{routine, &vesa_window_by_interrupt}
                                              : WindowFunction{routine, nullptr};

  if (information.ax != platform::kVbeSuccess) return false;
  if ((mode_info_word(field::kModeAttributes) & platform::kVbeModeSupported) == 0) return false;
  if (!granularity_usable(display.window_granularity_kib) || !chosen_window_readable())
    return false;

  platform::BiosRegisters set_mode;
  set_mode.ax = platform::kVbeSetMode;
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
  ++display.window_moves;
  const std::uint32_t position = (std::uint32_t{bank} * platform::kVbeWindowKib) /
                                 std::uint32_t{display.window_granularity_kib};

  platform::BiosRegisters registers;
  registers.ax = platform::kVbeWindowControl;
  registers.bx =
      static_cast<std::uint16_t>((platform::kVbeSetWindowPosition << 8) | display.window_number);
  registers.dx = static_cast<std::uint16_t>(position & 0xFFFF);
  if (display.window_function.own_routine != nullptr) {
    display.window_function.own_routine(registers);
  } else {
    platform::video_bios().far_call(display.window_function.bios_routine, registers);
  }
}
