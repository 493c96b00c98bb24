// The terminal view on a pseudo-terminal: the picture as it forms, its redraws, its close, and
// the terminal put back at the program's end and at a suspend.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/os/program_end.h"
#include "platform/os/signals.h"
#include "platform/view/live_view.h"
#include "platform/view/terminal_view.h"
#include "platform/view/view_choice.h"
#include "support/process.h"
#include "support/terminal_screen.h"
#include "view_fixture.h"

namespace platform {
namespace {

using namespace view_testing;
using testing_support::TerminalScreen;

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

}  // namespace
}  // namespace platform
