// LYAPUNOV_DISPLAY: which live view the user asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class DisplayChoice {
  kAutomatic,  // unset or empty: a window, else the terminal, else none
  kWindow,
  kTerminal,
  kNone,
};

// Parses the value of LYAPUNOV_DISPLAY (nullptr when the variable is unset). On a malformed
// value returns nothing and sets error to a one-line description.
std::optional<DisplayChoice> parse_display_setting(const char* value, std::string& error);

}  // namespace platform
