// Mode setup through the VBE services and the bank switching of the 64 KiB window.
#include "platform/video_bios.h"
#include "vesa/vesa.h"
#include "vesa/vesa_state.h"

namespace vesa_state {

std::array<std::uint8_t, kInfoBlockBytes> controller_info{};
std::array<std::uint8_t, kInfoBlockBytes> mode_info{};
std::uint16_t bytes_per_line = 0;
std::uint16_t window_granularity = 0;
std::uint8_t window_number = 0;
std::uint16_t window_segment = 0;
WindowFunction window_function{};
std::uint16_t current_bank = 0;

}  // namespace vesa_state

namespace {

using namespace vesa_state;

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
  const std::size_t attributes = window_number == 0 ? kWinAAttributes : kWinBAttributes;
  return (mode_info[attributes] & kWindowReadable) != 0;
}

}  // namespace

bool vesa_init(std::uint16_t mode) {
  platform::VideoBios& bios = platform::video_bios();

  platform::BiosRegisters controller;
  controller.ax = kReturnControllerInfo;
  controller.es_di = controller_info.data();
  bios.interrupt_10h(controller);
  if (controller.ax != platform::kVbeSuccess) return false;

  platform::BiosRegisters information;
  information.ax = kReturnModeInfo;
  information.cx = mode;
  information.es_di = mode_info.data();
  bios.interrupt_10h(information);

  bytes_per_line = mode_info_word(kBytesPerScanLine);
  window_granularity = mode_info_word(kWinGranularity);

  if ((mode_info[kWinAAttributes] & kWindowWriteable) != 0) {
    window_number = 0;
    window_segment = mode_info_word(kWinASegment);
  } else {
    window_number = 1;
    window_segment = mode_info_word(kWinBSegment);
  }

  const platform::FarPointer routine{mode_info_word(kWinFuncPtr), mode_info_word(kWinFuncPtr + 2)};
  window_function = routine.is_null() ? WindowFunction{routine, &vesa_window_by_interrupt}
                                      : WindowFunction{routine, nullptr};

  if (information.ax != platform::kVbeSuccess) return false;
  if ((mode_info_word(kModeAttributes) & kModeSupported) == 0) return false;
  if (!granularity_usable(window_granularity) || !chosen_window_readable()) return false;

  platform::BiosRegisters set_mode;
  set_mode.ax = kSetMode;
  set_mode.bx = mode;
  bios.interrupt_10h(set_mode);
  if (set_mode.ax != platform::kVbeSuccess) return false;

  current_bank = 1;
  vesa_set_bank(0);
  return true;
}

void vesa_set_bank(std::uint16_t bank) {
  if (bank == current_bank) return;
  current_bank = bank;
  const std::uint32_t position = (std::uint32_t{bank} * 64) / std::uint32_t{window_granularity};

  platform::BiosRegisters registers;
  registers.ax = kWindowControl;
  registers.bx = static_cast<std::uint16_t>((kSetWindowPosition << 8) | window_number);
  registers.dx = static_cast<std::uint16_t>(position & 0xFFFF);
  if (window_function.own_routine != nullptr) {
    window_function.own_routine(registers);
  } else {
    platform::video_bios().far_call(window_function.bios_routine, registers);
  }
}
