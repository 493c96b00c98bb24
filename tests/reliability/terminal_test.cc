// The whole program in a real terminal (a tmux pane): the dialogue typed key by key, the key and
// Ctrl-C that end a run, the live view on the terminal, and the terminal's settings, which every
// run must leave exactly as it found them.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <tuple>

#include "job_fixture.h"
#include "platform/view/terminal_view.h"
#include "support/sample_averages.h"
#include "support/terminal_screen.h"
#include "tmux_session.h"

namespace reliability {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::TemporaryDirectory;

const std::vector<std::string> kPrompts = {
    "amin : ",      "amax : ", "bmin : ", "bmax : ", "sequenz : ", "growth rate (0..1) : ",
    "iterations : "};
constexpr const char* kQuestion = "Everything allright  (Y/N) ?";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
  }

  // Answers the seven prompts, each once it shows, and waits for the question.
  static void answer_dialogue(TmuxSession& session, const std::vector<std::string>& answers) {
    for (std::size_t i = 0; i < answers.size(); ++i) {
      ASSERT_TRUE(session.wait_for_text(kPrompts[i])) << session.screen();
      session.type(answers[i]);
      session.press("Enter");
    }
    ASSERT_TRUE(session.wait_for_text(kQuestion)) << session.screen();
  }

  // Until the progress line shows a row done: a key during the first row, whose pixels come
  // only when it is finished, stops the scan on its first pixel.
  static void wait_for_a_finished_row(TmuxSession& session) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int row = 0;
    while (row < 1 && std::chrono::steady_clock::now() < end) {
      const std::string screen = session.screen();
      const std::size_t at = screen.find(" - row ");
      if (at != std::string::npos) std::sscanf(screen.c_str() + at, " - row %d of 480", &row);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(row, 1) << session.screen();
  }

  // A job that a single thread takes minutes to finish, shown on the terminal with its progress,
  // once its first row is done.
  static void start_heavy_scan(TmuxSession& session) {
    answer_dialogue(session, {"2.5", "3.4", "3.4", "4", "AB", "0.5", "20000"});
    session.type("y");
    session.press("Enter");
    ASSERT_TRUE(session.wait_for_text(" of 480, ")) << "no progress line: " << session.screen();
    wait_for_a_finished_row(session);
  }

  static void expect_terminal_restored(TmuxSession& session) {
    EXPECT_FALSE(session.settings_before().empty());
    EXPECT_EQ(session.settings_after(), session.settings_before());
  }
};

TEST_F(TerminalTest, DialogueTypedKeyByKeyWithBackspaceLongLineAndRejectedPass) {
  TemporaryDirectory directory;
  PaneRun run = pane(directory.path());
  run.columns = 200;
  TmuxSession session(run);

  ASSERT_TRUE(session.wait_for_text("Please input the filename : "));
  session.type_slowly("jobz");
  session.press("BSpace");
  session.press("Enter");

  ASSERT_TRUE(session.wait_for_text("amin : "));
  session.type_slowly("2.55");
  session.press("BSpace");
  session.press("BSpace");
  session.type_slowly("5");
  session.press("Enter");
  for (const char* answer : {"3.4", "3.4", "4"}) {
    session.type_slowly(answer);
    session.press("Enter");
  }

  // 130 keys on one line: the line takes 126 of them and refuses the rest, so Backspace then
  // removes the 126th.
  ASSERT_TRUE(session.wait_for_text("sequenz : "));
  std::string keys;
  for (int i = 0; i < 130; ++i) keys += static_cast<char>('A' + i % 7);
  session.type_slowly(keys);
  session.press("BSpace");
  session.type_slowly("Q");
  const std::string kept = keys.substr(0, 125) + "Q";
  ASSERT_TRUE(session.wait_for_text(kept)) << session.screen();
  EXPECT_EQ(session.line_starting_with("sequenz : "), "sequenz : " + kept);
  session.press("Enter");
  // Letters other than A and B: the sequence is asked again, with the reason.
  ASSERT_TRUE(session.wait_for_text("only the letters A and B")) << session.screen();
  for (const char* answer : {"AB", "0.5", "1"}) {
    session.type_slowly(answer);
    session.press("Enter");
  }
  ASSERT_TRUE(session.wait_for_text(kQuestion)) << session.screen();

  // "n" and Enter: the screen is cleared and all seven values are asked for again; the Enter
  // went with the answer, so the first value is typed behind its prompt.
  session.type("n");
  session.press("Enter");
  ASSERT_TRUE(session.wait_for_text_gone(kQuestion)) << session.screen();
  ASSERT_TRUE(session.wait_for_text("amin : "));
  EXPECT_EQ(session.occurrences(kept), 0u) << session.screen();
  answer_dialogue(session, {"2.5", "3.4", "3.4", "4", "BA", "0.5", "1"});
  for (const std::string& prompt : kPrompts) EXPECT_EQ(session.occurrences(prompt), 1u) << prompt;
  EXPECT_EQ(session.line_starting_with("amin : "), "amin : 2.5") << session.screen();
  session.type("y");

  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  expect_terminal_restored(session);
  ASSERT_FALSE(file_exists(directory.file("jobz.dta")));
  const std::optional<FractalParams> saved = read_parameter_file(directory.file("job.dta"));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->amin, 2.5L);
  EXPECT_EQ(saved->sequenz, "BA");  // the confirmed pass, not the rejected one
  EXPECT_EQ(saved->cur_y, kHeight);
}

// The Enter typed after "y" belongs to the answer: it never reaches the scan, which runs to
// its end.
// In a real terminal the questions about the program answer and leave the terminal as it was:
// no raw mode, no cleared screen, no file.
TEST_F(TerminalTest, HelpAndVersionLeaveTheTerminalAsItWas) {
  for (const char* argument : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(argument);
    TemporaryDirectory directory;
    TmuxSession session(pane(directory.path(), {argument}));
    ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
    const std::string first_line =
        std::string(argument) == "--version" ? "lyapunov " : "Usage: lyapunov [JOB]";
    EXPECT_EQ(session.screen().rfind(first_line, 0), 0u) << session.screen();
    expect_terminal_restored(session);
    EXPECT_EQ(testing_support::directory_listing(directory.path()), "");
  }
}

TEST_F(TerminalTest, EnterAfterTheConfirmationIsPartOfTheAnswer) {
  TemporaryDirectory directory;
  TmuxSession session(pane(directory.path(), {"job"}));
  answer_dialogue(session, kQuickAnswers);
  session.type("y");
  session.press("Enter");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  expect_terminal_restored(session);
  const std::optional<FractalParams> saved = read_parameter_file(directory.file("job.dta"));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->cur_x, 0);
  EXPECT_EQ(saved->cur_y, kHeight);
}

TEST_F(TerminalTest, KeyDuringTheScanSavesTheJobSoFar) {
  TemporaryDirectory directory;
  PaneRun run = pane(directory.path(), {"job"});
  run.environment = {{"LYAPUNOV_DISPLAY", "terminal"}};  // for the progress line
  TmuxSession session(run);
  // Far too heavy to finish soon on any number of cores; the key comes once a row is done.
  answer_dialogue(session, {"2.5", "3.4", "3.4", "4", "AB", "0.5", "60000"});
  session.type("y");
  session.press("Enter");  // the line end after the answer is no key
  wait_for_a_finished_row(session);
  session.type("x");

  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  expect_terminal_restored(session);
  const std::optional<FractalParams> saved = read_parameter_file(directory.file("job.dta"));
  ASSERT_TRUE(saved.has_value());
  const long done = pixels_done(*saved);
  EXPECT_GT(done, 0);
  EXPECT_LT(done, long{kWidth} * kHeight) << "the scan ended before the key";
  EXPECT_EQ(session.line_starting_with("job: "),
            "job: stopped at row " + std::to_string(saved->cur_y) + ", column " +
                std::to_string(saved->cur_x) + "; to go on: lyapunov job");
  EXPECT_TRUE(decode_picture(read_file(directory.file("job.pcx"))).has_value());
}

PaneRun heavy_scan_pane(const std::string& directory) {
  PaneRun run = pane(directory, {"job"});
  run.environment = {{"LYAPUNOV_DISPLAY", "terminal"}, {"LYAPUNOV_THREADS", "1"}};
  run.as_a_job = true;
  return run;
}

void expect_stopped_part_way(const std::string& directory) {
  const std::optional<FractalParams> saved = read_parameter_file(directory + "/job.dta");
  ASSERT_TRUE(saved.has_value());
  const long done = pixels_done(*saved);
  EXPECT_GT(done, 0);
  EXPECT_LT(done, long{kWidth} * kHeight) << "the scan was not stopped";
  EXPECT_TRUE(decode_picture(read_file(directory + "/job.pcx")).has_value());
}

// Suspended from the shell and continued: while stopped the terminal is the shell's, after the
// continue the program takes it back: raw mode, the view drawn again over the shell's text, and
// a single key stops the scan and saves the job.
TEST_F(TerminalTest, SuspendedAndContinuedTheScanStillStopsAtAKey) {
  TemporaryDirectory directory;
  TmuxSession session(heavy_scan_pane(directory.path()));
  start_heavy_scan(session);
  const pid_t program = session.program_pid();
  ASSERT_GT(program, 0);
  const std::string raw = session.settings_now();
  ASSERT_NE(raw, session.settings_before());

  ASSERT_EQ(kill(program, SIGTSTP), 0);
  ASSERT_TRUE(session.wait_until([&] { return testing_support::process_stopped(program); }));
  EXPECT_EQ(session.settings_now(), session.settings_before());
  // The shell's text, in the picture's left margin, where no change of the picture reaches.
  session.write_to_terminal("\x1b[5;1HStopped\x1b[6;1H$ fg");
  ASSERT_TRUE(session.wait_for_text("Stopped")) << session.screen();

  ASSERT_EQ(kill(program, SIGCONT), 0);
  ASSERT_TRUE(session.wait_until([&] { return session.settings_now() == raw; }))
      << "raw mode did not come back";
  ASSERT_TRUE(session.wait_for_text_gone("Stopped")) << session.screen();
  EXPECT_EQ(session.occurrences("$ fg"), 0u) << session.screen();
  EXPECT_TRUE(session.wait_for_text(" of 480, ")) << session.screen();
  session.type("x");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  expect_terminal_restored(session);
  expect_stopped_part_way(directory.path());
}

// In raw mode Ctrl-Z is no suspend but a key like any other: it stops the scan, which saves.
TEST_F(TerminalTest, CtrlZDuringTheScanIsAKeyThatSavesTheJob) {
  TemporaryDirectory directory;
  TmuxSession session(heavy_scan_pane(directory.path()));
  start_heavy_scan(session);
  session.press("C-z");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  expect_terminal_restored(session);
  expect_stopped_part_way(directory.path());
}

// Ctrl-C where the program waits for a line: "^C", exit code 255, and no file at all.
TEST_F(TerminalTest, CtrlCAtAPromptSavesNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string prompt;
  };
  for (const Case& c : {Case{{}, "Please input the filename : "}, Case{{"job"}, "amax : "}}) {
    SCOPED_TRACE(c.prompt);
    TemporaryDirectory directory;
    TmuxSession session(pane(directory.path(), c.arguments));
    if (c.prompt == "amax : ") {
      ASSERT_TRUE(session.wait_for_text("amin : "));
      session.type("2.5");
      session.press("Enter");
    }
    ASSERT_TRUE(session.wait_for_text(c.prompt));
    session.type("12");
    session.press("C-c");
    ASSERT_EQ(session.wait_for_exit(), 255) << session.screen();
    EXPECT_NE(session.screen().find("^C"), std::string::npos) << session.screen();
    expect_terminal_restored(session);
    EXPECT_EQ(command_output("ls -A " + shell_quoted(directory.path())), "");
  }
}

TEST_F(TerminalTest, CtrlCDuringTheScanLeavesBothFilesAsTheyWere) {
  TemporaryDirectory directory;
  ASSERT_EQ(job_stopped_part_way(directory.path()).exit_code, 0);
  const std::string parameters = read_file(directory.file("job.dta"));
  const std::string picture = read_file(directory.file("job.pcx"));
  ASSERT_FALSE(parameters.empty() || picture.empty());

  // The rest of the job takes minutes; the Ctrl-C comes once the progress line shows the scan.
  PaneRun run = pane(directory.path(), {"job"});
  run.environment = {{"LYAPUNOV_DISPLAY", "terminal"}};
  TmuxSession session(run);
  ASSERT_TRUE(session.wait_for_text(" of 480, ")) << session.screen();
  session.press("C-c");
  ASSERT_EQ(session.wait_for_exit(), 255) << session.screen();
  EXPECT_NE(session.screen().find("^C"), std::string::npos) << session.screen();
  expect_terminal_restored(session);
  EXPECT_EQ(read_file(directory.file("job.dta")), parameters);
  EXPECT_EQ(read_file(directory.file("job.pcx")), picture);
  EXPECT_EQ(command_output("ls -A " + shell_quoted(directory.path())), "job.dta\njob.pcx\n");
}

// The terminal view draws the finished picture in 24-bit colour half blocks: every cell shows
// the two pixels under its centre.
TEST_F(TerminalTest, TerminalViewShowsThePicture) {
  TemporaryDirectory directory;
  const platform::TerminalSize size{120, 40};
  PaneRun run = pane(directory.path(), {"job"});
  run.environment = {{"LYAPUNOV_DISPLAY", "terminal"}};
  run.columns = size.columns;
  run.rows = size.rows;
  TmuxSession session(run);
  answer_dialogue(session, kQuickAnswers);
  session.type("y");
  // The finished picture waits for a key.
  ASSERT_TRUE(session.wait_for_text(" - complete - ")) << session.screen();
  session.type("q");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  expect_terminal_restored(session);

  const std::string shown = session.screen(true);
  ASSERT_NE(shown.find("38;2;"), std::string::npos) << shown;
  testing_support::TerminalScreen screen(size.columns, size.rows);
  screen.feed(shown);
  const std::optional<Picture> picture = decode_picture(read_file(directory.file("job.pcx")));
  ASSERT_TRUE(picture.has_value());

  const platform::TerminalLayout layout = platform::terminal_layout(size, kWidth, kHeight);
  ASSERT_GT(layout.picture_columns, 0);
  // The program's last line, on the status line, moved the picture up by one line.
  EXPECT_EQ(screen.row_text(layout.status_row - 1), "job: complete");
  constexpr int kScrolledLines = 1;
  // Each half cell shows the average of the pixels it covers, the left ends of the rows too,
  // where the save marks the screen.
  using testing_support::CellColour;
  const std::vector<CellColour> averages = testing_support::sample_averages(
      kWidth, kHeight, layout.picture_columns, layout.picture_pixel_rows, [&](int x, int y) {
        const Colour& c = picture->at(x, y);
        return CellColour{c[0], c[1], c[2]};
      });
  const auto average = [&](int sample_row, int column) {
    return averages[static_cast<std::size_t>(sample_row * layout.picture_columns + column)];
  };
  int compared = 0, wrong = 0;
  std::set<std::tuple<int, int, int>> colours;
  for (int line = kScrolledLines; 2 * line < layout.picture_pixel_rows; ++line) {
    for (int column = 0; column < layout.picture_columns; ++column) {
      const testing_support::ScreenCell& cell =
          screen.cell(line - kScrolledLines, layout.left + column);
      ASSERT_TRUE(cell.foreground && cell.background) << "line " << line << " column " << column;
      if ((*cell.foreground != average(2 * line, column) ||
           *cell.background != average(2 * line + 1, column)) &&
          wrong++ == 0)
        ADD_FAILURE() << "first wrong cell: line " << line << ", column " << column;
      colours.insert({cell.foreground->red, cell.foreground->green, cell.foreground->blue});
      ++compared;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(compared, 1000);
  EXPECT_GT(colours.size(), 50u) << "the picture should show many shades";
}

}  // namespace
}  // namespace reliability
