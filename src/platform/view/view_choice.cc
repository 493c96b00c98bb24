/*
 * Settles which live view a run gets by testing the setting, the build and the surroundings in
 * turn. A view asked for by name is granted or refused with a reason, with no fallback to another;
 * the automatic choice steps down until one works and so has no refusal. In both window paths the
 * call that starts the window system comes last, after the checks that need no display.
 */
#include "platform/view/view_choice.h"

#include <cstdlib>

#include "platform/view/display_setting.h"
#include "platform/view/live_view_backend.h"

namespace platform {
namespace {

bool display_server_named() {
  // An empty variable counts as unset: DISPLAY="" with no WAYLAND_DISPLAY gives false.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

std::optional<ViewChoice> view_from_environment(std::string& refusal) {
  std::string error;
  const std::optional<DisplayChoice> choice =
      parse_display_setting(std::getenv("LYAPUNOV_DISPLAY"), error);
  if (!choice) {
    refusal = error;
    return std::nullopt;
  }
  using Kind = ViewChoice::Kind;
  switch (*choice) {
    case DisplayChoice::kNone:
      return ViewChoice{Kind::kNone, false};
    case DisplayChoice::kWindow:
      if (!window_view_built_in()) {
        refusal = "LYAPUNOV_DISPLAY=window: this program was built without window support";
      } else if (!display_server_named() && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        refusal = "LYAPUNOV_DISPLAY=window: no display to open a window on (DISPLAY is not set)";
      } else if (!window_system_start(error)) {
        refusal = "LYAPUNOV_DISPLAY=window: no display to open a window on (" + error + ")";
      } else {
        return ViewChoice{Kind::kWindow, true};
      }
      return std::nullopt;
    case DisplayChoice::kTerminal:
      if (!terminal_view_possible()) {
        refusal = "LYAPUNOV_DISPLAY=terminal: standard output is not a terminal";
        return std::nullopt;
      }
      return ViewChoice{Kind::kTerminal, false};
    case DisplayChoice::kAutomatic:
      // Only a display named in the environment is tried, so that no other video driver
      // takes over the screen unasked.
      if (window_view_built_in() && display_server_named() && window_system_start(error))
        return ViewChoice{Kind::kWindow, false};
      // A window system that failed to start also ends up here; its error text is dropped and
      // refusal stays as it was.
      if (terminal_view_possible()) return ViewChoice{Kind::kTerminal, false};
      return ViewChoice{Kind::kNone, false};
  }
  return ViewChoice{Kind::kNone, false};
}

}  // namespace platform
