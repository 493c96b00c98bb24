// Mouse reports of the terminal in SGR form (mode 1006): ESC [ < button ; column ; row M for a
// press or a motion, m for a release. Any-motion tracking (mode 1003) reports drags and the
// pointer moving without a button.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// A mouse report of the terminal (SGR mode 1006), in the terminal's 1-based cells.
struct TerminalMouse {
  // The wheel turned away from the user (SGR button 64) or towards the user (65).
  enum class Wheel { kNone, kAway, kTowards };
  int button = 0;  // 0 left, 1 middle, 2 right; 3 no button (a motion without one)
  bool motion = false;
  bool shift = false;
  bool pressed = false;  // 'M'; false for a release ('m')
  int column = 1, row = 1;
  Wheel wheel = Wheel::kNone;  // a turn of the wheel: no button, pressed, no motion
  bool operator==(const TerminalMouse&) const = default;
};

// Turns the reports on and off; written by the terminal view.
inline constexpr std::string_view kMouseReportingOn = "\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view kMouseReportingOff = "\x1b[?1006l\x1b[?1003l";

// The report of the bytes between "ESC [ <" and the final byte; nothing when they are no report
// of a button or of the wheel turned up or down (the side wheel, buttons 8 to 11, malformed
// numbers).
std::optional<TerminalMouse> parse_sgr_mouse(std::string_view parameters, char final_byte);

}  // namespace platform
