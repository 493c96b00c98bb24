// Mouse reports of the terminal in SGR form (mode 1006): ESC [ < button ; column ; row M for a
// press or a motion, m for a release. Button motion (mode 1002) reports drags.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pointer_request.h"

namespace platform {

// Turns the reports on and off; written by the terminal view.
inline constexpr std::string_view kMouseReportingOn = "\x1b[?1002h\x1b[?1006h";
inline constexpr std::string_view kMouseReportingOff = "\x1b[?1006l\x1b[?1002l";

// The report of the bytes between "ESC [ <" and the final byte; nothing when they are no
// report of a button (the wheel, malformed numbers).
std::optional<TerminalMouse> parse_sgr_mouse(std::string_view parameters, char final_byte);

}  // namespace platform
