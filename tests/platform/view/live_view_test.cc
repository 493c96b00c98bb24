#include "platform/view/live_view.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/card/emulated_card.h"
#include "platform/os/program_end.h"
#include "platform/os/signals.h"
#include "platform/view/display_setting.h"
#include "platform/view/live_view_backend.h"
#include "support/process.h"
#include "support/terminal_screen.h"
#include "support/virtual_display.h"

// The window system's libraries keep some memory until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libXi\nleak:libXext\n"
         "leak:libXcursor\nleak:libXrandr\nleak:libxkbcommon\n";
}

namespace platform {
namespace {

using testing_support::CellColour;
using testing_support::TerminalScreen;
using Clock = std::chrono::steady_clock;
using testing_support::VirtualDisplay;
// The output of a command without its trailing line end and blanks.
const auto command_output = testing_support::trimmed_output;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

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

// ---------------------------------------------------------------------------------------------
// Display memory through the card's BIOS, as the display code fills it

void set_mode_112h() {
  BiosRegisters registers;
  registers.ax = 0x4F02;
  registers.bx = 0x112;
  emulated_card().interrupt_10h(registers);
  ASSERT_EQ(registers.ax, kVbeSuccess);
}

// Writes the whole picture (row-major, red-green-blue per pixel) bank by bank.
template <typename ColourOf>
void draw_picture(ColourOf colour_of) {
  EmulatedCard& card = emulated_card();
  const std::size_t pitch = card.bytes_per_line();
  std::vector<std::uint8_t> linear(pitch * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const CellColour colour = colour_of(x, y);
      std::uint8_t* pixel =
          &linear[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(y) * pitch];
      pixel[0] = static_cast<std::uint8_t>(colour.blue);
      pixel[1] = static_cast<std::uint8_t>(colour.green);
      pixel[2] = static_cast<std::uint8_t>(colour.red);
    }
  }
  for (std::size_t bank = 0; bank * 0x10000 < linear.size(); ++bank) {
    BiosRegisters registers;
    registers.ax = 0x4F05;
    registers.dx = static_cast<std::uint16_t>(bank * 64 / 64);  // granularity 64 KiB
    card.interrupt_10h(registers);
    const std::size_t count = std::min<std::size_t>(0x10000, linear.size() - bank * 0x10000);
    card.write_block(kCardWindowSegment, 0, linear.data() + bank * 0x10000, count);
  }
  ASSERT_TRUE(std::equal(linear.begin(), linear.end(), card.memory()));
}

void keep_polling(LiveView& view, std::chrono::milliseconds how_long) {
  const auto end = Clock::now() + how_long;
  while (Clock::now() < end) {
    view.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

const CellColour kTopLeft{250, 20, 30}, kTopRight{40, 240, 60}, kBottomLeft{70, 80, 230},
    kBottomRight{200, 210, 190}, kCentre{5, 6, 7};

CellColour quadrants(int x, int y) {
  if (y < kHeight / 2) return x < kWidth / 2 ? kTopLeft : kTopRight;
  return x < kWidth / 2 ? kBottomLeft : kBottomRight;
}

// ---------------------------------------------------------------------------------------------
// The terminal view on a pseudo-terminal

// Runs `body` in a child whose standard output is a terminal of the given size, with the
// terminal view chosen, and returns everything the child wrote there.
std::string output_on_terminal(TerminalSize size, const std::function<void(LiveView&)>& body) {
  int master = -1, slave = -1;
  winsize window{};
  window.ws_row = static_cast<unsigned short>(size.rows);
  window.ws_col = static_cast<unsigned short>(size.columns);
  if (openpty(&master, &slave, nullptr, nullptr, &window) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return "";
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    setenv("LYAPUNOV_DISPLAY", "terminal", 1);
    std::string refusal;
    const std::optional<ViewChoice> choice = view_from_environment(refusal);
    if (!choice) std::_Exit(4);
    LiveView view(*choice);
    body(view);
    std::fflush(stdout);
    std::_Exit(testing::Test::HasFailure() ? 3 : 0);
  }
  close(slave);
  std::string output;
  char buffer[65536];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) break;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child has closed its side
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return output;
}

int count_of(const std::string& text, std::string_view part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(TerminalLiveView, ShowsThePictureAsItFormsWithTheStatusOnTheLastLine) {
  const std::string output = output_on_terminal({80, 24}, [](LiveView& view) {
    live_view_clear_leftover();
    set_mode_112h();
    draw_picture(quadrants);
    view.set_job_name("quads");
    view.set_status("row 240 of 480, 50.0 %");
    view.open();
    // The scan goes on: the middle of the picture changes while the key test polls.
    keep_polling(view, std::chrono::milliseconds(200));
    draw_picture([](int x, int y) {
      return std::abs(x - 320) < 80 && std::abs(y - 240) < 60 ? kCentre : quadrants(x, y);
    });
    keep_polling(view, std::chrono::milliseconds(300));
    std::_Exit(0);  // ended without closing the view, as by a fault
  });
  EXPECT_EQ(output.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << "starts by clearing a leftover view";
  TerminalScreen screen(80, 24);
  screen.feed(output);
  // The picture takes 61 columns from column 9 and 23 lines: quadrants of 30 and 31 columns.
  const struct {
    int row, column;
    CellColour colour;
  } expected[] = {
      {1, 12, kTopLeft},      {1, 60, kTopRight}, {21, 12, kBottomLeft},
      {21, 60, kBottomRight}, {11, 39, kCentre},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.column));
    EXPECT_EQ(screen.cell(e.row, e.column).text, "\xE2\x96\x80");
    EXPECT_EQ(screen.cell(e.row, e.column).foreground, e.colour);
    EXPECT_EQ(screen.cell(e.row, e.column).background, e.colour);
  }
  EXPECT_EQ(screen.row_text(23), "lyapunov - quads - row 240 of 480, 50.0 %");
  EXPECT_FALSE(screen.cursor_visible()) << "hidden while the view draws";
}

TEST(TerminalLiveView, RedrawsAtAModestRateOnlyWhenSomethingChanged) {
  const std::string output = output_on_terminal({80, 24}, [](LiveView& view) {
    set_mode_112h();
    draw_picture(quadrants);
    view.open();
    keep_polling(view, std::chrono::milliseconds(300));  // nothing changes
    const auto end = Clock::now() + std::chrono::milliseconds(600);
    for (int tick = 0; Clock::now() < end; ++tick) {
      view.set_status("tick " + std::to_string(tick));
      view.poll();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::_Exit(0);
  });
  EXPECT_EQ(count_of(output, "\xE2\x96\x80"), 61 * 23) << "the unchanged picture drawn once";
  const int frames = count_of(output, "tick ");
  EXPECT_GE(frames, 2);
  EXPECT_LE(frames, 7) << "at most one frame per 125 ms while the status changed every poll";
}

TEST(TerminalLiveView, CloseLeavesThePictureAndPutsTheCursorBelowIt) {
  const std::string output = output_on_terminal({100, 30}, [](LiveView& view) {
    set_mode_112h();
    draw_picture(quadrants);
    view.open();
    view.set_status("row 480 of 480, 100.0 %");
    view.close();
    view.poll();  // after the close: nothing more is drawn
    view.set_status("after");
    view.poll();
    std::printf("$ ");
  });
  TerminalScreen screen(100, 30);
  screen.feed(output);
  EXPECT_EQ(screen.cell(0, 11).foreground, kTopLeft);
  EXPECT_EQ(screen.cell(28, 87).background, kBottomRight);
  EXPECT_EQ(screen.row_text(29), "$") << "what follows goes on the cleared status line";
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.cell(29, 5).background, std::nullopt) << "colours reset";
  EXPECT_EQ(count_of(output, "after"), 0);
}

TEST(TerminalLiveView, AProgramEndPutsTheColoursAndTheCursorBack) {
  const std::string output = output_on_terminal({80, 24}, [](LiveView& view) {
    set_mode_112h();
    draw_picture(quadrants);
    view.open();
    run_program_end_hooks();
    std::printf("^C");
  });
  TerminalScreen screen(80, 24);
  screen.feed(output);
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.cell(0, 9).foreground, kTopLeft) << "the picture stays";
  EXPECT_NE(screen.row_text(23).find("^C"), std::string::npos);
  EXPECT_EQ(screen.cell(23, screen.cursor_column() - 1).foreground, std::nullopt);
}

// Suspended and continued as from a shell, which writes its own text meanwhile: the suspend
// gives the shell its cursor, the continue redraws the whole view over the shell's text.
TEST(TerminalLiveView, ASuspendShowsTheCursorAndTheContinueDrawsEverythingAgain) {
  constexpr std::string_view kShellText = "[1]+  Stopped   lyapunov job";
  const std::string output = output_on_terminal({80, 24}, [&](LiveView& view) {
    setpgid(0, 0);  // a group of its own under the test's: one that a shell could continue
    install_signal_handlers();
    set_mode_112h();
    draw_picture(quadrants);
    view.set_status("row 240 of 480, 50.0 %");
    view.open();
    keep_polling(view, std::chrono::milliseconds(200));
    std::fflush(stdout);
    const pid_t program = getpid();
    const pid_t shell = fork();
    if (shell == 0) {
      while (!testing_support::process_stopped(program))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::string text = "\x1b[12;20H" + std::string(kShellText) + "\r\n$ fg\r\n";
      const ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
      (void)ignored;
      kill(program, SIGCONT);
      std::_Exit(0);
    }
    raise(SIGTSTP);
    waitpid(shell, nullptr, 0);
    keep_polling(view, std::chrono::milliseconds(300));
    std::_Exit(0);
  });
  const std::size_t shell_text_at = output.find(kShellText);
  ASSERT_NE(shell_text_at, std::string::npos) << "the process was never stopped";
  TerminalScreen stopped(80, 24);
  stopped.feed(output.substr(0, shell_text_at));
  EXPECT_TRUE(stopped.cursor_visible()) << "the shell gets its cursor back";
  EXPECT_EQ(stopped.cell(1, 12).foreground, kTopLeft) << "the picture stays";

  TerminalScreen continued(80, 24);
  continued.feed(output);
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(continued.row_text(row).find("Stopped"), std::string::npos) << "row " << row;
    EXPECT_EQ(continued.row_text(row).find("$ fg"), std::string::npos) << "row " << row;
  }
  EXPECT_EQ(continued.cell(11, 20).foreground, kTopLeft);
  EXPECT_EQ(continued.cell(21, 60).background, kBottomRight);
  EXPECT_EQ(continued.row_text(23), "lyapunov - row 240 of 480, 50.0 %");
  EXPECT_FALSE(continued.cursor_visible()) << "hidden again while the view draws";
  EXPECT_EQ(count_of(output, "\xE2\x96\x80"), 2 * 61 * 23) << "drawn once more, in full";
}

// ---------------------------------------------------------------------------------------------
// The window, on a virtual X display

CellColour unique_colour(int x, int y) {
  return {x & 0xFF, y & 0xFF, 0x80 | (x >> 8) | ((y >> 8) << 2)};
}

std::vector<int> keys_within(LiveView& view, std::chrono::milliseconds how_long,
                             std::size_t wanted) {
  std::vector<int> keys;
  const auto end = Clock::now() + how_long;
  while (Clock::now() < end && keys.size() < wanted) {
    view.poll();
    while (view.key_waiting()) keys.push_back(view.read_key());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return keys;
}

// SDL loads the X libraries at run time and unloads them when the window closes; kept loaded,
// what they leave behind stays attributable to them (see the leak suppressions above).
void keep_window_system_libraries_loaded() {
  for (const char* library :
       {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3",
        "libXrandr.so.2", "libXss.so.1", "libxkbcommon.so.0", "libXinerama.so.1"})
    dlopen(library, RTLD_NOW | RTLD_NODELETE);
}

// A window view of the unique-colour picture on a virtual display of its own.
class WindowLiveView : public testing::Test {
 protected:
  void SetUp() override {
    if (!window_view_built_in()) GTEST_SKIP() << "built without SDL2: no window to test";
    if (const std::string tool = testing_support::missing_window_tool(); !tool.empty())
      GTEST_SKIP() << tool << " is not installed";
    keep_window_system_libraries_loaded();
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", display_->name().c_str(), 1);
    setenv("LYAPUNOV_DISPLAY", "window", 1);
    std::string refusal;
    const std::optional<ViewChoice> choice = view_from_environment(refusal);
    ASSERT_TRUE(choice) << refusal;
    view_ = std::make_unique<LiveView>(*choice);

    set_mode_112h();
    draw_picture(unique_colour);
    job_ = "window-test-" + std::to_string(getpid());
    view_->set_job_name(job_);
    view_->set_status("row 480 of 480, 100.0 %");
    view_->open();
    keep_polling(*view_, std::chrono::milliseconds(300));
    window_ = command_output("xdotool search --name '" + job_ + "'");
    ASSERT_FALSE(window_.empty()) << "no window titled with the job";
  }
  // The window goes before the server does, also when a check failed half-way.
  void TearDown() override {
    if (view_) view_->close();
    display_.reset();
  }

  std::string window_title() { return command_output("xdotool getwindowname " + window_); }
  bool window_exists() { return !command_output("xdotool search --name '" + job_ + "'").empty(); }

  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<LiveView> view_;
  std::string job_;
  std::string window_;
};

TEST_F(WindowLiveView, ShowsTheDisplayMemoryExactlyAndTakesKeys) {
  const std::string& job = job_;
  const std::string& window = window_;
  EXPECT_EQ(window_title(), "lyapunov - " + job + " - row 480 of 480, 100.0 %");

  const testing_support::Image shot = testing_support::window_screenshot(window);
  ASSERT_EQ(shot.width, kWidth);
  ASSERT_EQ(shot.height, kHeight);
  ASSERT_EQ(shot.rgb.size(), std::size_t{kWidth * kHeight * 3});
  int wrong_pixels = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* got = shot.at(x, y);
      const CellColour seen{got[0], got[1], got[2]};
      if (seen != unique_colour(x, y) && wrong_pixels++ == 0)
        ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << "): " << seen.red << ","
                      << seen.green << "," << seen.blue;
    }
  }
  EXPECT_EQ(wrong_pixels, 0);

  // Keys as a terminal delivers them: characters as their code, keys without one as 0 and
  // the PC scan code.
  command_output("xdotool windowfocus --sync " + window +
                 " key --delay 20 a Return Escape Up shift+b F1 ctrl+x BackSpace");
  EXPECT_EQ(keys_within(*view_, std::chrono::seconds(3), 10),
            (std::vector<int>{'a', 13, 27, 0, 72, 'B', 0, 59, 24, 8}));

  view_->set_status("row 12 of 480, 2.5 %");
  keep_polling(*view_, std::chrono::milliseconds(100));
  EXPECT_EQ(window_title(), "lyapunov - " + job + " - row 12 of 480, 2.5 %");

  view_->close();
  EXPECT_FALSE(window_exists()) << "the window is gone";
}

// The picture as an image, for comparing screenshots with.
testing_support::Image unique_colour_image() {
  testing_support::Image image;
  image.width = kWidth;
  image.height = kHeight;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const CellColour colour = unique_colour(x, y);
      image.rgb.push_back(static_cast<std::uint8_t>(colour.red));
      image.rgb.push_back(static_cast<std::uint8_t>(colour.green));
      image.rgb.push_back(static_cast<std::uint8_t>(colour.blue));
    }
  }
  return image;
}

TEST_F(WindowLiveView, AResizedWindowShowsThePictureAtAWholeMultipleCentred) {
  const testing_support::Image picture = unique_colour_image();
  const struct {
    int width, height, scale, left, top;
  } cases[] = {
      {1280, 960, 2, 0, 0},      // twice in each direction
      {1000, 700, 1, 180, 110},  // not yet twice: once, on black
      {1500, 1000, 2, 110, 20},  // twice, on black
      {640, 480, 1, 0, 0},       // back to the first size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    command_output("xdotool windowmove --sync " + window_ + " 0 0 windowsize --sync " + window_ +
                   " " + std::to_string(c.width) + " " + std::to_string(c.height));
    keys_within(*view_, std::chrono::milliseconds(300),
                1);  // the view sees the new size and redraws
    const testing_support::Image shot = testing_support::window_screenshot(window_);
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);
    EXPECT_EQ(testing_support::pixels_unlike_scaled(shot, picture, c.scale, c.left, c.top), 0);
  }
}

// Below the picture's size it is shrunk to fit, keeping its shape, centred: each pixel shown is
// one of the picture's pixels from the part of the picture that it stands for.
TEST_F(WindowLiveView, AWindowSmallerThanThePictureShowsItShrunk) {
  command_output("xdotool windowmove --sync " + window_ + " 0 0 windowsize --sync " + window_ +
                 " 400 400");
  keys_within(*view_, std::chrono::milliseconds(300), 1);
  const testing_support::Image shot = testing_support::window_screenshot(window_);
  ASSERT_EQ(shot.width, 400);
  ASSERT_EQ(shot.height, 400);
  const int top = (400 - 300) / 2;
  int wrong = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      const std::uint8_t* seen = shot.at(x, y);
      const CellColour colour{seen[0], seen[1], seen[2]};
      bool right;
      if (y < top || y >= top + 300) {
        right = colour == CellColour{0, 0, 0};
      } else {
        // The pixel the colour names lies within a pixel of the point of the picture under the
        // centre of (x, y).
        const int source_x = colour.red | ((colour.blue & 0x03) << 8);
        const int source_y = colour.green | (((colour.blue >> 2) & 1) << 8);
        const auto near = [](int source, int shown, double step) {
          return std::abs((source + 0.5) - (shown + 0.5) * step) <= 1.0;
        };
        right = (colour.blue & 0x80) != 0 && near(source_x, x, 640.0 / 400) &&
                near(source_y, y - top, 480.0 / 300);
      }
      if (!right && wrong++ == 0)
        ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << "): " << colour.red << ","
                      << colour.green << "," << colour.blue;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(WindowLiveView, ClosingTheWindowCountsAsAKey) {
  testing_support::send_close_request(window_);
  EXPECT_EQ(keys_within(*view_, std::chrono::seconds(3), 1), (std::vector<int>{27}));
  EXPECT_FALSE(window_exists()) << "the window is gone at once";
  keep_polling(*view_, std::chrono::milliseconds(50));
  EXPECT_FALSE(view_->key_waiting()) << "one key for one close";
}

std::optional<PointerFrame> as_dragged(const PointerFrame& drag, bool) {
  if (std::abs(drag.x2 - drag.x1) < 3) return std::nullopt;
  return drag;
}

std::vector<PointerRequest> requests_within(LiveView& view, std::chrono::milliseconds how_long,
                                            std::size_t wanted) {
  std::vector<PointerRequest> requests;
  const auto end = Clock::now() + how_long;
  while (Clock::now() < end && requests.size() < wanted) {
    view.poll();
    while (const std::optional<PointerRequest> request = view.take_pointer_request())
      requests.push_back(*request);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return requests;
}

// In a window twice the picture's size with a border, the mouse's points map to the pixels
// shown there: a held drag shows its frame in white over the picture (not in display memory),
// its release is a request and no key, a right click asks for the view around its pixel.
TEST_F(WindowLiveView, ADragShowsItsFrameAndBecomesARequestInPicturePixels) {
  view_->set_frame_shaper(&as_dragged);
  command_output("xdotool windowmove --sync " + window_ + " 0 0 windowsize --sync " + window_ +
                 " 1500 1000");
  keys_within(*view_, std::chrono::milliseconds(300), 1);
  constexpr int kLeft = 110, kTop = 20, kScale = 2;
  const auto at = [&](int x, int y) {
    return " mousemove --window " + window_ + " " + std::to_string(kLeft + kScale * x + 1) + " " +
           std::to_string(kTop + kScale * y + 1);
  };
  command_output("xdotool" + at(100, 50) + " mousedown 1" + at(200, 120) + at(300, 200));
  // The frame's edges run along the outer points of the corner pixels' squares.
  const auto white = [](const testing_support::Image& shot, int x, int y) {
    const std::uint8_t* pixel = shot.at(x, y);
    return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
  };
  testing_support::Image shot;
  const auto end = Clock::now() + std::chrono::seconds(5);
  do {
    keys_within(*view_, std::chrono::milliseconds(30), 1);
    shot = testing_support::window_screenshot(window_);
  } while (Clock::now() < end && !(shot.width == 1500 && white(shot, kLeft + 2 * 200, kTop + 100)));
  ASSERT_EQ(shot.width, 1500);
  for (const auto& [x, y] : {std::pair{kLeft + 200, kTop + 250},
                             {kLeft + 601, kTop + 250},
                             {kLeft + 400, kTop + 100},
                             {kLeft + 400, kTop + 401}})
    EXPECT_TRUE(white(shot, x, y)) << x << "," << y;
  // Inside and outside the frame, the picture as it is.
  const std::uint8_t* inside = shot.at(kLeft + 2 * 150, kTop + 2 * 100);
  EXPECT_EQ((CellColour{inside[0], inside[1], inside[2]}), unique_colour(150, 100));
  const std::uint8_t* outside = shot.at(kLeft + 2 * 99, kTop + 2 * 100);
  EXPECT_EQ((CellColour{outside[0], outside[1], outside[2]}), unique_colour(99, 100));
  const std::uint8_t* memory = emulated_card().memory() + 50 * emulated_card().bytes_per_line();
  EXPECT_EQ((CellColour{memory[3 * 100 + 2], memory[3 * 100 + 1], memory[3 * 100]}),
            unique_colour(100, 50))
      << "display memory is not drawn on";

  command_output("xdotool mouseup 1");
  EXPECT_EQ(requests_within(*view_, std::chrono::seconds(3), 1),
            (std::vector<PointerRequest>{{PointerRequest::Kind::kZoomIn, {100, 50, 300, 200}}}));
  EXPECT_FALSE(view_->key_waiting()) << "a drag is no key";

  command_output("xdotool" + at(400, 300) + " click 3");
  EXPECT_EQ(requests_within(*view_, std::chrono::seconds(3), 1),
            (std::vector<PointerRequest>{{PointerRequest::Kind::kZoomOut, {400, 300, 0, 0}}}));
  // A drag too small for the shaper, and a drag outside the picture, ask for nothing.
  command_output("xdotool" + at(10, 10) + " mousedown 1" + at(11, 12) + " mouseup 1");
  command_output("xdotool mousemove --window " + window_ + " 5 5 mousedown 1" + at(300, 300) +
                 " mouseup 1");
  EXPECT_EQ(requests_within(*view_, std::chrono::milliseconds(300), 1),
            std::vector<PointerRequest>{});
  EXPECT_FALSE(view_->key_waiting());
  view_->set_frame_shaper(nullptr);
}

}  // namespace
}  // namespace platform
