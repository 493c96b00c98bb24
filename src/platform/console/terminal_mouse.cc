#include "platform/console/terminal_mouse.h"

namespace platform {
namespace {

constexpr int kShiftBit = 4;
constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;
constexpr int kExtraButtonBit = 128;  // buttons 8 to 11
constexpr int kLargestNumber = 100000;

// The next decimal number of the parameters, up to a ';' or the end.
bool next_number(std::string_view& parameters, int& number) {
  number = 0;
  std::size_t digits = 0;
  while (digits < parameters.size() && parameters[digits] >= '0' && parameters[digits] <= '9') {
    number = number * 10 + (parameters[digits] - '0');
    if (number > kLargestNumber) return false;
    ++digits;
  }
  if (digits == 0) return false;
  parameters.remove_prefix(digits);
  if (!parameters.empty()) {
    if (parameters.front() != ';') return false;
    parameters.remove_prefix(1);
  }
  return true;
}

}  // namespace

std::optional<TerminalMouse> parse_sgr_mouse(std::string_view parameters, char final_byte) {
  if (final_byte != 'M' && final_byte != 'm') return std::nullopt;
  int code = 0;
  TerminalMouse mouse;
  if (!next_number(parameters, code) || !next_number(parameters, mouse.column) ||
      !next_number(parameters, mouse.row) || !parameters.empty())
    return std::nullopt;
  if ((code & kExtraButtonBit) != 0 || mouse.column < 1 || mouse.row < 1) return std::nullopt;
  mouse.shift = (code & kShiftBit) != 0;
  mouse.motion = (code & kMotionBit) != 0;
  mouse.pressed = final_byte == 'M';
  if ((code & kWheelBit) != 0) {
    // A turn of the wheel comes as a press alone; 66 and 67 are the side wheel.
    if ((code & 3) > 1 || mouse.motion || !mouse.pressed) return std::nullopt;
    mouse.wheel = (code & 1) == 0 ? TerminalMouse::Wheel::kAway : TerminalMouse::Wheel::kTowards;
    mouse.button = 3;
    return mouse;
  }
  mouse.button = code & 3;
  return mouse;
}

}  // namespace platform
