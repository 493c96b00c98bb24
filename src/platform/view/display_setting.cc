/*
 * Maps the text of LYAPUNOV_DISPLAY to a display choice by exact, case-sensitive match; null and
 * empty both mean automatic, and error is written only when nothing is returned.
 */
#include "platform/view/display_setting.h"

namespace platform {

std::optional<DisplayChoice> parse_display_setting(const char* value, std::string& error) {
  if (value == nullptr || *value == '\0') return DisplayChoice::kAutomatic;
  const std::string_view text(value);
  if (text == "window") return DisplayChoice::kWindow;
  if (text == "terminal") return DisplayChoice::kTerminal;
  if (text == "none") return DisplayChoice::kNone;
  error = "LYAPUNOV_DISPLAY: unknown value \"" + std::string(text) +
          "\" (use window, terminal or none)";
  return std::nullopt;
}

}  // namespace platform
