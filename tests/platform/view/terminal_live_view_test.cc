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
#include <vector>

#include "platform/console/console.h"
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

// Where the child's standard input comes from.
enum class KeysFrom { kElsewhere, kTerminal, kPipe };

// Bytes the test types into the terminal once the child's output shows `after` (looked for in
// what came since the step before).
struct TypedStep {
  std::string after;
  std::string bytes;
};

struct TerminalRun {
  std::string output;
  std::vector<std::size_t> typed_at;  // how much output had come when each step was typed
};

// Runs `body` in a child whose standard output is a terminal of the given size, with the
// terminal view chosen, and returns everything the child wrote there. With KeysFrom::kTerminal
// its standard input is that terminal, typed into by `steps`.
TerminalRun run_on_terminal(TerminalSize size, KeysFrom keys, const std::vector<TypedStep>& steps,
                            const std::function<void(LiveView&)>& body) {
  TerminalRun run;
  int master = -1, slave = -1;
  winsize window{};
  window.ws_row = static_cast<unsigned short>(size.rows);
  window.ws_col = static_cast<unsigned short>(size.columns);
  if (openpty(&master, &slave, nullptr, nullptr, &window) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    dup2(slave, STDOUT_FILENO);
    if (keys == KeysFrom::kTerminal) dup2(slave, STDIN_FILENO);
    int ends[2];
    if (keys == KeysFrom::kPipe && pipe(ends) == 0) dup2(ends[0], STDIN_FILENO);  // kept open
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
  char buffer[65536];
  std::size_t step_from = 0;
  for (;;) {
    while (run.typed_at.size() < steps.size() &&
           run.output.find(steps[run.typed_at.size()].after, step_from) != std::string::npos) {
      const std::string& bytes = steps[run.typed_at.size()].bytes;
      const ssize_t ignored = write(master, bytes.data(), bytes.size());
      (void)ignored;
      step_from = run.output.size();
      run.typed_at.push_back(step_from);
    }
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) break;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child has closed its side
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(run.typed_at.size(), steps.size()) << "not every step was typed";
  return run;
}

std::string output_on_terminal(TerminalSize size, const std::function<void(LiveView&)>& body) {
  return run_on_terminal(size, KeysFrom::kElsewhere, {}, body).output;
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
// The terminal's keys and mouse over the view

// Keeps a frame as dragged; one narrower than 4 pixels is a click.
std::optional<PointerFrame> as_dragged(const PointerFrame& drag, bool) {
  if (std::abs(drag.x2 - drag.x1) < 3) return std::nullopt;
  return drag;
}

std::string readout_of(int x, int y) { return "at " + std::to_string(x) + " " + std::to_string(y); }

std::string text_of(const PointerRequest& request) {
  const PointerFrame& f = request.frame;
  const std::string point = std::to_string(f.x1) + " " + std::to_string(f.y1);
  switch (request.kind) {
    case PointerRequest::Kind::kZoomIn:
      return "in " + point + " " + std::to_string(f.x2) + " " + std::to_string(f.y2);
    case PointerRequest::Kind::kZoomOut:
      return "out " + point;
    case PointerRequest::Kind::kWheelIn:
      return "wheel in " + point;
    case PointerRequest::Kind::kWheelOut:
      return "wheel out " + point;
    case PointerRequest::Kind::kBack:
      return "back";
  }
  return "?";
}

// What ended a wait or a scan, written below the picture: "[break]", "[key N]", a request, or
// "[dismissed]".
void write_outcome(LiveView& view) {
  std::string outcome;
  if (break_pending()) {
    outcome = "break";
  } else if (const std::optional<PointerRequest> request = view.take_pointer_request()) {
    outcome = text_of(*request);
  } else if (console().key_pressed()) {
    outcome = "key " + std::to_string(console().read_key());
  } else {
    outcome = "dismissed";
  }
  std::printf("\x1b[24;1H[%s]", outcome.c_str());
}

// The view as the program has it: the quadrants, a frame shaper and a readout; the console in
// raw mode before the test types anything.
void open_over_quadrants(LiveView& view, std::string_view status) {
  console().write("");
  set_mode_112h();
  draw_picture(quadrants);
  view.set_frame_shaper(&as_dragged);
  view.set_point_readout(&readout_of);
  view.set_status(status);
  view.open();
}

// The finished picture kept up, as the program keeps it once the job files are written.
void wait_over_quadrants(LiveView& view, PictureState state) {
  open_over_quadrants(view, "scan");
  view.hold_picture(state);
  view.keep_until_dismissed("waits");
  write_outcome(view);
}

// The scan's key test, until a key or a pointer request ends the scan.
void scan_over_quadrants(LiveView& view) {
  open_over_quadrants(view, "scanning");
  while (!view.pointer_request_waiting() && !console().key_pressed())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  write_outcome(view);
}

std::string outcome_in(const std::string& output) {
  const std::size_t start = output.rfind('[');
  const std::size_t end = output.rfind(']');
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  return output.substr(start + 1, end - start - 1);
}

// On 80 x 24 the cell at 1-based column c, line l shows pixels around its middle one.
std::string middle_of_cell(int column, int line) {
  const TerminalLayout layout = terminal_layout({80, 24}, kPictureWidth, kPictureHeight);
  PixelSpan x, y;
  EXPECT_TRUE(
      cell_pixels(layout, kPictureWidth, kPictureHeight, column - 1, line - 1, false, x, y));
  return std::to_string((x.first + x.end - 1) / 2) + " " +
         std::to_string((y.first + y.end - 1) / 2);
}

// The frame of a drag from the cell at (11, 3) to the one at (30, 10), 1-based.
std::string frame_of_drag() {
  const TerminalLayout layout = terminal_layout({80, 24}, kPictureWidth, kPictureHeight);
  PixelSpan first_x, first_y, last_x, last_y;
  EXPECT_TRUE(cell_pixels(layout, kPictureWidth, kPictureHeight, 10, 2, false, first_x, first_y));
  EXPECT_TRUE(cell_pixels(layout, kPictureWidth, kPictureHeight, 29, 9, false, last_x, last_y));
  return std::to_string(first_x.first) + " " + std::to_string(first_y.first) + " " +
         std::to_string(last_x.end - 1) + " " + std::to_string(last_y.end - 1);
}

constexpr std::string_view kDrag = "\x1b[<0;11;3M\x1b[<32;20;6M\x1b[<32;30;10M\x1b[<0;30;10m";

// Over the finished picture, what the terminal sends ends the wait or asks for a view: Backspace
// for the view before, the wheel about the pointer's pixel, a right click, a drag; a key, a
// click or Ctrl-C only end it. A motion or the wheel off the picture ends nothing.
TEST(TerminalLiveView, OverTheWaitingPictureTheTerminalsBytesEndTheWaitOrAskForAView) {
  const struct {
    const char* name;
    std::string typed;
    std::string outcome;
  } cases[] = {
      {"Backspace as DEL", "\x7f", "back"},
      {"Backspace as BS", "\b", "back"},
      {"a key", "q", "dismissed"},
      {"a cursor key", "\x1b[A", "dismissed"},
      {"Ctrl-C", "\x03", "break"},
      {"the wheel turned away", "\x1b[<64;40;12M", "wheel in " + middle_of_cell(40, 12)},
      {"the wheel turned back", "\x1b[<65;40;12M", "wheel out " + middle_of_cell(40, 12)},
      {"a right click", "\x1b[<2;40;12M\x1b[<2;40;12m", "out " + middle_of_cell(40, 12)},
      {"a drag", std::string(kDrag), "in " + frame_of_drag()},
      {"a left click", "\x1b[<0;40;12M\x1b[<0;40;12m", "dismissed"},
      {"a middle click", "\x1b[<1;40;12M\x1b[<1;40;12m", "dismissed"},
      {"a click beside the picture", "\x1b[<0;2;12M\x1b[<0;2;12m", "dismissed"},
      {"a motion and the wheel beside the picture, then Backspace",
       "\x1b[<35;40;12M\x1b[<35;2;12M\x1b[<64;2;12M\x7f", "back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalRun run =
        run_on_terminal({80, 24}, KeysFrom::kTerminal, {{"waits", c.typed}},
                        [](LiveView& view) { wait_over_quadrants(view, PictureState::kComplete); });
    EXPECT_EQ(outcome_in(run.output), c.outcome);
  }
}

// During the scan the wheel ends the scan as a drag does, with its request and no key; Backspace
// there is a key like any other.
TEST(TerminalLiveView, DuringTheScanTheWheelIsARequestAndBackspaceAKey) {
  const struct {
    const char* name;
    std::string typed;
    std::string outcome;
  } cases[] = {
      {"the wheel turned away", "\x1b[<64;40;12M", "wheel in " + middle_of_cell(40, 12)},
      {"the wheel turned back", "\x1b[<65;30;5M", "wheel out " + middle_of_cell(30, 5)},
      {"Backspace", "\x7f", "key 127"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalRun run = run_on_terminal({80, 24}, KeysFrom::kTerminal, {{"scanning", c.typed}},
                                            &scan_over_quadrants);
    EXPECT_EQ(outcome_in(run.output), c.outcome);
  }
}

// Only a complete picture waits, and only where a key typed on the terminal can end the wait:
// after a scan stopped by a key, or with the keys from a pipe, the view does not wait.
TEST(TerminalLiveView, OnlyACompletePictureWaitsAndOnlyForKeysFromTheTerminal) {
  const struct {
    const char* name;
    PictureState state;
    KeysFrom keys;
  } cases[] = {
      {"stopped, keys from the terminal", PictureState::kPartial, KeysFrom::kTerminal},
      {"complete, keys from a pipe", PictureState::kComplete, KeysFrom::kPipe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureState state = c.state;
    const TerminalRun run = run_on_terminal(
        {80, 24}, c.keys, {}, [state](LiveView& view) { wait_over_quadrants(view, state); });
    EXPECT_EQ(outcome_in(run.output), "dismissed") << "ended with nothing typed";
    EXPECT_EQ(run.output.find("waits"), std::string::npos);
  }
}

// While the pointer moves over the picture the status line ends with its point; a drag shows
// its frame in white over the cells its edges cross, the picture as it is elsewhere.
TEST(TerminalLiveView, ThePointerShowsItsPointAndADragItsFrame) {
  const std::string first = "at " + middle_of_cell(40, 12), last = "at " + middle_of_cell(30, 10);
  const TerminalRun run =
      run_on_terminal({80, 24}, KeysFrom::kTerminal,
                      {{"waits", "\x1b[<35;40;12M"},
                       {first, "\x1b[<0;11;3M\x1b[<32;20;6M\x1b[<32;30;10M"},
                       {last, "\x1b[<0;30;10m\x1b[<35;2;2M"}},
                      [](LiveView& view) { wait_over_quadrants(view, PictureState::kComplete); });
  ASSERT_EQ(run.typed_at.size(), 3u);
  TerminalScreen moved(80, 24);
  moved.feed(run.output.substr(0, run.typed_at[1]));
  const std::string status = moved.row_text(23);
  EXPECT_EQ(status, "lyapunov - waits" + std::string(79 - 16 - first.size(), ' ') + first);

  TerminalScreen dragging(80, 24);
  dragging.feed(run.output.substr(0, run.typed_at[2]));
  const CellColour white{255, 255, 255};
  // The cells from column 11, line 3 to column 30, line 10 (1-based); the frame's top is the
  // upper half of line 3, its bottom the lower half of line 10.
  for (int column = 10; column <= 29; ++column) {
    EXPECT_EQ(dragging.cell(2, column).foreground, white) << column;
    EXPECT_EQ(dragging.cell(9, column).background, white) << column;
  }
  for (int line = 2; line <= 9; ++line) {
    EXPECT_EQ(dragging.cell(line, 10).background, white) << line;
    EXPECT_EQ(dragging.cell(line, 29).foreground, white) << line;
  }
  EXPECT_EQ(dragging.cell(2, 15).background, kTopLeft) << "below the top edge";
  EXPECT_EQ(dragging.cell(9, 15).foreground, kTopLeft) << "above the bottom edge";
  EXPECT_EQ(dragging.cell(5, 20).foreground, kTopLeft) << "inside";
  EXPECT_EQ(dragging.cell(5, 31).foreground, kTopLeft) << "outside";
  EXPECT_EQ(dragging.row_text(23).substr(79 - last.size()), last);

  // Released, the frame is a request; the frame and the readout go.
  EXPECT_EQ(outcome_in(run.output), "in " + frame_of_drag());
}

}  // namespace
}  // namespace platform
