// Which live view a run gets: the one LYAPUNOV_DISPLAY asks for, or by default the first that
// works of a window, the terminal and none.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct ViewChoice {
  enum class Kind { kNone, kTerminal, kWindow };
  Kind kind = Kind::kNone;
  // The window was asked for by name: when it cannot be opened after all, the run says so.
  bool window_asked_for = false;
};

// Reads LYAPUNOV_DISPLAY and, for a window, connects to the display. Nothing, with refusal set
// to a one-line description, when the value is malformed or the view asked for cannot be had.
std::optional<ViewChoice> view_from_environment(std::string& refusal);

}  // namespace platform
