// The program with the terminal view, in a tmux session: the picture forms on the terminal with
// the progress on the last line, a key stops the scan, and the view stays when the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/scan_geometry.h"
#include "job/zoom.h"
#include "param_file/param_file.h"
#include "platform/view/terminal_view.h"
#include "support/process.h"
#include "support/sample_averages.h"
#include "support/terminal_screen.h"
#include "support/tmux_pane.h"
#include "support/view_bounds.h"

namespace {

using testing_support::CellColour;
using testing_support::command_output;
using testing_support::have_program;
using testing_support::last_line;
using testing_support::shell_quoted;
using testing_support::TemporaryDirectory;
using testing_support::TerminalScreen;
using testing_support::TmuxPane;

// The drag the tests make: from the cell at column 11, line 3 to the one at column 30, line 10
// (1-based) of an 80 x 24 terminal, as SGR reports of the press and the motions, and its release.
constexpr const char* kDragHeld = "\x1b[<0;11;3M\x1b[<32;20;6M\x1b[<32;30;10M";
constexpr const char* kDragReleased = "\x1b[<0;30;10m";

// The frame that drag makes: every pixel of its first and last cells, kept at 4:3.
PixelFrame frame_of_the_drag() {
  const platform::TerminalLayout layout = platform::terminal_layout({80, 24}, 640, 480);
  platform::PixelSpan first_x, first_y, last_x, last_y;
  platform::cell_pixels(layout, 640, 480, 10, 2, false, first_x, first_y);
  platform::cell_pixels(layout, 640, 480, 29, 9, false, last_x, last_y);
  return shaped_frame({first_x.first, first_y.first, last_x.end - 1, last_y.end - 1}, false);
}

// The view of that frame, as exact_view_bounds takes it.
std::string zoomed_into(const PixelFrame& frame) {
  return "in " + std::to_string(frame.x1) + " " + std::to_string(frame.y1) + " " +
         std::to_string(frame.x2) + " " + std::to_string(frame.y2);
}

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  CellColour at(int x, int y) const {
    const unsigned char* pixel = &rgb[static_cast<std::size_t>(y * width + x) * 3];
    return {pixel[0], pixel[1], pixel[2]};
  }
};

// The picture file as an independent decoder reads it.
Picture decoded_picture(const std::string& path) {
  Picture picture;
  const std::string ppm = command_output("convert " + shell_quoted(path) + " -depth 8 ppm:-");
  int maximum = 0, header_bytes = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &picture.width, &picture.height, &maximum,
                  &header_bytes) == 3 &&
      maximum == 255) {
    picture.rgb.assign(ppm.begin() + header_bytes + 1, ppm.end());
  }
  return picture;
}

TEST(ViewTerminalTest, PictureFormsOnTheTerminalAndStaysAfterTheEnd) {
  for (const char* tool : {"tmux", "convert"})
    if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
  const TemporaryDirectory directory;
  TmuxPane pane(
      "cd " + shell_quoted(directory.path()) +
      " && env -u DISPLAY -u WAYLAND_DISPLAY LYAPUNOV_DISPLAY=terminal LYAPUNOV_THREADS=1 " +
      shell_quoted(testing_support::program_path()) + " job; printf 'exit=%d' $?; sleep 120");
  // capture-pane drops trailing blanks: the prompt shows as "amin :".
  const auto prompt_shown = [](const std::string& text) {
    return text.find("amin :") != text.npos;
  };
  ASSERT_TRUE(pane.wait_for(prompt_shown, std::chrono::seconds(20))) << pane.text();
  // A slow scan, so that it is still under way when the key comes.
  for (const char* answer : {"2.5", "3.4", "3.4", "4", "AB", "0.5", "5000"}) {
    pane.type(answer);
    pane.enter();
  }
  pane.type("y");

  // The progress and the time on the last line; the key comes once the rows of the first two
  // text lines are done, as the first one leaves the screen when the program's last line comes.
  int row = -1, minutes = -1, seconds = -1;
  std::string status;
  ASSERT_TRUE(pane.wait_for(
      [&](const std::string& text) {
        status = last_line(text);
        float share = 0;
        char word[16] = "";
        return std::sscanf(status.c_str(), "lyapunov - job - row %d of 480, %f %%, %d:%d %15[a-z]",
                           &row, &share, &minutes, &seconds, word) == 5 &&
               std::string(word) == "elapsed" && row >= 48;
      },
      std::chrono::seconds(60)))
      << pane.text();
  EXPECT_TRUE(minutes == 0 && seconds >= 0 && seconds < 60) << status;
  EXPECT_NE(status.find(" elapsed, about "), std::string::npos) << "rows done give an estimate";
  EXPECT_EQ(status.substr(status.size() - 5), " left") << status;
  pane.type("x");
  ASSERT_TRUE(
      pane.wait_for([](const std::string& text) { return text.find("exit=0") != text.npos; },
                    std::chrono::seconds(60)))
      << pane.text();

  TerminalScreen screen(80, 24);
  screen.feed(pane.text_with_colours());
  // The last line says where the job stopped; the picture moved up a line to make room for it.
  const std::string parameters = testing_support::read_file(directory.file("job.dta"));
  int saved_column = -1, saved_row = -1;
  std::sscanf(parameters.c_str(), "%*s %*s %*s %*s %d %d", &saved_column, &saved_row);
  EXPECT_EQ(screen.row_text(22), "job: stopped at row " + std::to_string(saved_row) + ", column " +
                                     std::to_string(saved_column) + "; to go on: lyapunov job");
  EXPECT_EQ(screen.row_text(23), "exit=0") << "the shell goes on below";
  constexpr int kScrolledLines = 1;

  const Picture picture = decoded_picture(directory.file("job.pcx"));
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  ASSERT_EQ(picture.rgb.size(), 640u * 480u * 3u);
  // Every half cell shows the average of the saved picture's pixels under it.
  const platform::TerminalLayout layout = platform::terminal_layout({80, 24}, 640, 480);
  const std::vector<CellColour> averages =
      testing_support::sample_averages(640, 480, layout.picture_columns, layout.picture_pixel_rows,
                                       [&](int x, int y) { return picture.at(x, y); });
  const auto shows_average = [&](const CellColour& colour, int column, int sample_row) {
    return colour ==
           averages[static_cast<std::size_t>(sample_row * layout.picture_columns + column)];
  };
  int coloured_cells = 0, wrong_cells = 0;
  for (int line = kScrolledLines; line < layout.picture_pixel_rows / 2; ++line) {
    for (int column = 0; column < layout.picture_columns; ++column) {
      const auto& cell = screen.cell(line - kScrolledLines, layout.left + column);
      ASSERT_EQ(cell.text, "\xE2\x96\x80") << line << "," << column;
      ASSERT_TRUE(cell.foreground && cell.background) << line << "," << column;
      if (*cell.foreground != CellColour{0, 0, 0}) ++coloured_cells;
      if (!shows_average(*cell.foreground, column, 2 * line) ||
          !shows_average(*cell.background, column, 2 * line + 1))
        ++wrong_cells;
    }
  }
  EXPECT_EQ(wrong_cells, 0);
  EXPECT_GT(coloured_cells, 0) << "part of the picture was computed before the key";
}

// A drag over the picture in SGR mouse reports stops the scan as a key does and goes on with a
// job of the frame: the pixels of the cells from the first to the last, kept at 4:3; a right
// click goes on with the job around the middle pixel of its cell. The
// terminal reports the mouse while the view is up and no longer once the program has ended,
// whichever way it ends.
TEST(ViewTerminalTest, ADragInMouseReportsMakesTheNextJobAndTheReportsEndWithTheRun) {
  for (const char* tool : {"tmux", "python3"})
    if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
  const struct {
    const char* name;
    std::string key;
    int exit_code;
  } endings[] = {{"a key", "x", 0}, {"Ctrl-C", "\x03", 255}};
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    const TemporaryDirectory directory;
    TmuxPane pane("cd " + shell_quoted(directory.path()) +
                  " && env -u DISPLAY -u WAYLAND_DISPLAY LYAPUNOV_DISPLAY=terminal " +
                  shell_quoted(testing_support::program_path()) +
                  " slow; printf 'exit=%d' $?; sleep 120");
    ASSERT_TRUE(
        pane.wait_for([](const std::string& text) { return text.find("amin :") != text.npos; },
                      std::chrono::seconds(20)))
        << pane.text();
    // A scan slow enough to be under way through the whole test.
    for (const char* answer : {"2.5", "3.4", "3.4", "4", "AB", "0.5", "30000"}) {
      pane.type(answer);
      pane.enter();
    }
    pane.type("y");
    const auto status_of = [&](const std::string& job) {
      return [job](const std::string& text) {
        return last_line(text).rfind("lyapunov - " + job + " - row ", 0) == 0;
      };
    };
    ASSERT_TRUE(pane.wait_for(status_of("slow"), std::chrono::seconds(30))) << pane.text();
    EXPECT_EQ(pane.mouse_modes(), "1 1");

    pane.send_bytes(std::string(kDragHeld) + kDragReleased);
    ASSERT_TRUE(pane.wait_for(status_of("slow-1"), std::chrono::seconds(30))) << pane.text();
    // A right click on the cell at column 40, line 12.
    pane.send_bytes("\x1b[<2;40;12M\x1b[<2;40;12m");
    ASSERT_TRUE(pane.wait_for(status_of("slow-2"), std::chrono::seconds(30))) << pane.text();
    pane.send_bytes(ending.key);
    const std::string exit_text = "exit=" + std::to_string(ending.exit_code);
    ASSERT_TRUE(
        pane.wait_for([&](const std::string& text) { return text.find(exit_text) != text.npos; },
                      std::chrono::seconds(60)))
        << pane.text();
    EXPECT_EQ(pane.mouse_modes(), "0 0") << "mouse reports off after the end";

    const std::vector<std::string> view = testing_support::file_lines(directory.file("slow-1.dta"));
    ASSERT_EQ(view.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(view.begin(), view.begin() + 4),
              testing_support::exact_view_bounds(directory.file("slow.dta"),
                                                 zoomed_into(frame_of_the_drag())));
    const platform::TerminalLayout layout = platform::terminal_layout({80, 24}, 640, 480);
    platform::PixelSpan clicked_x, clicked_y;
    ASSERT_TRUE(platform::cell_pixels(layout, 640, 480, 39, 11, false, clicked_x, clicked_y));
    const std::vector<std::string> out = testing_support::file_lines(directory.file("slow-2.dta"));
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4),
              testing_support::exact_view_bounds(
                  directory.file("slow-1.dta"),
                  "out " + std::to_string((clicked_x.first + clicked_x.end - 1) / 2) + " " +
                      std::to_string((clicked_y.first + clicked_y.end - 1) / 2)));
    const std::vector<std::string> slow = testing_support::file_lines(directory.file("slow.dta"));
    ASSERT_EQ(slow.size(), 9u);
    EXPECT_NE(slow[5], "480") << "the drag stopped the scan";
    if (ending.exit_code == 0) {
      EXPECT_NE(pane.text().find("now slow-1, zoomed in from slow (back to it: lyapunov slow)"),
                std::string::npos)
          << pane.text();
    }
  }
}

// "N of 640 columns, M of 480 rows distinct", counted from the saved job's rates as a set of
// their floats' bits.
std::string distinct_counts_of(const std::string& parameter_file) {
  FractalParams params;
  EXPECT_EQ(load_params(parameter_file, params, nullptr), 0) << parameter_file;
  const ScanSteps steps = scan_steps(params);
  std::set<std::uint32_t> columns, rows;
  for (std::uint16_t x = 0; x < 640; ++x) {
    columns.insert(std::bit_cast<std::uint32_t>(column_rate(steps, x)));
  }
  for (std::uint16_t y = 0; y < 480; ++y) {
    rows.insert(std::bit_cast<std::uint32_t>(row_rate(steps, y)));
  }
  return std::to_string(columns.size()) + " of 640 columns, " + std::to_string(rows.size()) +
         " of 480 rows distinct";
}

// A view too deep for the rates' single precision says how much of it is its own, in the status
// line over the finished picture (its files written by then), and a drag into it says it of the
// view it makes; a wide terminal shows the whole line.
TEST(ViewTerminalTest, ADeepViewSaysHowManyColumnsAndRowsAreDistinct) {
  if (!have_program("tmux")) GTEST_SKIP() << "tmux is not installed";
  const TemporaryDirectory directory;
  TmuxPane pane("cd " + shell_quoted(directory.path()) +
                    " && env -u DISPLAY -u WAYLAND_DISPLAY LYAPUNOV_DISPLAY=terminal " +
                    shell_quoted(testing_support::program_path()) +
                    " deep; printf 'exit=%d' $?; sleep 120",
                132, 24);
  ASSERT_TRUE(
      pane.wait_for([](const std::string& text) { return text.find("amin :") != text.npos; },
                    std::chrono::seconds(20)))
      << pane.text();
  // 1e-4 wide about (3.5, 3.5).
  for (const char* answer : {"3.49995", "3.50005", "3.4999625", "3.5000375", "AB", "0.5", "400"}) {
    pane.type(answer);
    pane.enter();
  }
  pane.type("y");
  std::string status;
  ASSERT_TRUE(pane.wait_for(
      [&](const std::string& text) {
        status = last_line(text);
        return status.rfind("lyapunov - deep - complete", 0) == 0;
      },
      std::chrono::seconds(30)))
      << pane.text();
  const std::string deep_counts = distinct_counts_of(directory.file("deep.dta"));
  ASSERT_NE(deep_counts.rfind("640 of 640 columns", 0), 0u) << "the view does not repeat";
  EXPECT_NE(status.find(", " + deep_counts), std::string::npos) << status;

  // A drag over the picture's middle, in cells of this terminal.
  const platform::TerminalLayout layout = platform::terminal_layout({132, 24}, 640, 480);
  const std::string from = std::to_string(layout.left + layout.picture_columns / 3) + ";5";
  const std::string to = std::to_string(layout.left + layout.picture_columns / 2) + ";12";
  pane.send_bytes("\x1b[<0;" + from + "M\x1b[<32;" + to + "M\x1b[<0;" + to + "m");
  ASSERT_TRUE(pane.wait_for(
      [](const std::string& text) { return last_line(text).rfind("lyapunov - deep-1 - ", 0) == 0; },
      std::chrono::seconds(30)))
      << pane.text();
  pane.type("x");
  ASSERT_TRUE(
      pane.wait_for([](const std::string& text) { return text.find("exit=0") != text.npos; },
                    std::chrono::seconds(60)))
      << pane.text();
  EXPECT_NE(pane.text().find("now deep-1, zoomed in from deep (back to it: lyapunov deep), " +
                             distinct_counts_of(directory.file("deep-1.dta"))),
            std::string::npos)
      << pane.text();
}

// The half cell of an 80 x 24 terminal view that shows picture pixel (x, y).
struct HalfCell {
  int row = -1, column = -1;
  bool upper = true;
};

HalfCell half_cell_showing(int x, int y) {
  const platform::TerminalLayout layout = platform::terminal_layout({80, 24}, 640, 480);
  HalfCell half;
  for (int column = 0; column < layout.picture_columns; ++column) {
    const platform::PixelSpan span = platform::sample_span(column, layout.picture_columns, 640);
    if (x >= span.first && x < span.end) half.column = layout.left + column;
  }
  for (int sample = 0; sample < layout.picture_pixel_rows; ++sample) {
    const platform::PixelSpan span = platform::sample_span(sample, layout.picture_pixel_rows, 480);
    if (y >= span.first && y < span.end) {
      half.row = sample / 2;
      half.upper = sample % 2 == 0;
    }
  }
  return half;
}

bool shows_white(const TerminalScreen& screen, const HalfCell& half) {
  const testing_support::ScreenCell& cell = screen.cell(half.row, half.column);
  return (half.upper ? cell.foreground : cell.background) == CellColour{255, 255, 255};
}

// Run from a shell, the terminal view keeps a finished picture up until a key or Ctrl-C: a drag
// over it shows its frame, shaped as the window shapes it, and goes on with the new view, which
// waits in turn. The lines kept back while the view covered the screen come at the end, the
// mouse reports end with the run, and nothing typed is left on the shell's line.
TEST(ViewTerminalTest, AFinishedPictureWaitsADragShowsItsFrameAndTheEndLeavesThePromptEmpty) {
  for (const char* tool : {"tmux", "bash"})
    if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
  for (const auto& ending : testing_support::kEndingsWithKeysBehind) {
    SCOPED_TRACE(ending.name);
    const TemporaryDirectory directory;
    TmuxPane pane(TmuxPane::interactive_shell());
    ASSERT_TRUE(testing_support::start_job_at_prompt(
        pane,
        "cd " + shell_quoted(directory.path()) +
            " && env -u DISPLAY -u WAYLAND_DISPLAY LYAPUNOV_DISPLAY=terminal " +
            shell_quoted(testing_support::program_path()) + " sample",
        {"2.5", "3.4", "3.4", "4", "AB", "0.5", "40"}))
        << pane.text();
    const auto complete = [](const std::string& job) {
      return [job](const std::string& text) {
        return last_line(text).rfind("lyapunov - " + job + " - complete - ", 0) == 0;
      };
    };
    ASSERT_TRUE(pane.wait_for(complete("sample"), std::chrono::seconds(30))) << pane.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(complete("sample")(pane.text())) << "the finished picture waits";
    EXPECT_EQ(pane.mouse_modes(), "1 1");

    // The drag held: the corners and the middles of the sides of its frame turn white.
    const PixelFrame frame = frame_of_the_drag();
    const int middle_x = (frame.x1 + frame.x2) / 2, middle_y = (frame.y1 + frame.y2) / 2;
    const HalfCell edges[] = {
        half_cell_showing(frame.x1, frame.y1), half_cell_showing(frame.x2, frame.y1),
        half_cell_showing(frame.x1, frame.y2), half_cell_showing(frame.x2, frame.y2),
        half_cell_showing(middle_x, frame.y1), half_cell_showing(middle_x, frame.y2),
        half_cell_showing(frame.x1, middle_y), half_cell_showing(frame.x2, middle_y),
    };
    const HalfCell inside = half_cell_showing(middle_x, middle_y);
    TerminalScreen before(80, 24);
    before.feed(pane.text_with_colours());
    for (const HalfCell& half : edges) ASSERT_FALSE(shows_white(before, half));
    pane.send_bytes(kDragHeld);
    TerminalScreen dragging(80, 24);
    ASSERT_TRUE(pane.wait_for(
        [&](const std::string&) {
          dragging = TerminalScreen(80, 24);
          dragging.feed(pane.text_with_colours());
          return shows_white(dragging, edges[3]);
        },
        std::chrono::seconds(10)))
        << pane.text();
    for (const HalfCell& half : edges)
      EXPECT_TRUE(shows_white(dragging, half)) << half.row << "," << half.column;
    EXPECT_FALSE(shows_white(dragging, inside));

    pane.send_bytes(kDragReleased);
    ASSERT_TRUE(pane.wait_for(complete("sample-1"), std::chrono::seconds(30))) << pane.text();
    pane.send_bytes(ending.typed);
    EXPECT_EQ(testing_support::prompt_line_after_exit(pane, 0, std::chrono::seconds(10)), "$")
        << pane.text();
    EXPECT_EQ(pane.mouse_modes(), "0 0") << "mouse reports off after the end";
    const std::string text = pane.text();
    EXPECT_NE(text.find("now sample-1, zoomed in from sample (back to it: lyapunov sample)\n"
                        "sample-1: complete\n"),
              std::string::npos)
        << text;
    const std::vector<std::string> view =
        testing_support::file_lines(directory.file("sample-1.dta"));
    ASSERT_EQ(view.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(view.begin(), view.begin() + 4),
              testing_support::exact_view_bounds(directory.file("sample.dta"), zoomed_into(frame)));
  }
}

}  // namespace
