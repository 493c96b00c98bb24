// LYAPUNOV_DISPLAY: the values it takes, and the views refused at start-up.
#include "platform/view/display_setting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/view/live_view_backend.h"
#include "platform/view/view_choice.h"

namespace platform {
namespace {

// ---------------------------------------------------------------------------------------------
// The setting

TEST(DisplaySetting, ParsesTheThreeViewsAndTheDefault) {
  struct Case {
    const char* value;
    std::optional<DisplayChoice> choice;
  };
  const Case cases[] = {
      {nullptr, DisplayChoice::kAutomatic},
      {"", DisplayChoice::kAutomatic},
      {"window", DisplayChoice::kWindow},
      {"terminal", DisplayChoice::kTerminal},
      {"none", DisplayChoice::kNone},
      {"Window", std::nullopt},
      {"window ", std::nullopt},
      {"auto", std::nullopt},
      {"window,terminal", std::nullopt},
      {"0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    std::string error;
    EXPECT_EQ(parse_display_setting(c.value, error), c.choice);
    if (c.choice) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(error, "LYAPUNOV_DISPLAY: unknown value \"" + std::string(c.value) +
                           "\" (use window, terminal or none)");
    }
  }
}

// Runs the start-up choice with LYAPUNOV_DISPLAY set to `value`, standard output a file and no
// display server named, and ends the process with code 0 when the choice lets the program go on,
// else with code 1 and the refusal on standard error.
void start_up_without_display(const char* value) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("LYAPUNOV_DISPLAY", value, 1);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(9);
  std::string refusal;
  if (!view_from_environment(refusal)) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    std::_Exit(1);
  }
  std::_Exit(0);
}

TEST(DisplaySettingDeathTest, AViewThatCannotWorkIsRefusedAtStartUp) {
  struct Case {
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"terminals",
       "^LYAPUNOV_DISPLAY: unknown value \"terminals\" \\(use window, "
       "terminal or none\\)\n$"},
      {"terminal", "^LYAPUNOV_DISPLAY=terminal: standard output is not a terminal\n$"},
      {"window", window_view_built_in()
                     ? "^LYAPUNOV_DISPLAY=window: no display to open a window on \\("
                     : "^LYAPUNOV_DISPLAY=window: this program was built without "
                       "window support\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EXIT(start_up_without_display(c.value), testing::ExitedWithCode(1), c.message);
  }
  for (const char* quiet : {"", "none"}) {
    SCOPED_TRACE(quiet);
    EXPECT_EXIT(start_up_without_display(quiet), testing::ExitedWithCode(0), "^$");
  }
}

}  // namespace
}  // namespace platform
