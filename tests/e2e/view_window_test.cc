// The program with its window, on a virtual X display: once both job files are written, the
// window keeps the finished picture until the user dismisses it, and the program then ends with
// its exit code.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/view/live_view_backend.h"
#include "support/process.h"
#include "support/tmux_pane.h"
#include "support/virtual_display.h"

namespace {

using testing_support::Image;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::TemporaryDirectory;
using testing_support::TmuxPane;
using testing_support::trimmed_output;
using testing_support::VirtualDisplay;
using testing_support::window_titled;
using Clock = std::chrono::steady_clock;

// The sample's rectangle at 40 iterations: the same views, at a tenth of the work.
constexpr const char* kSampleDialogue = "2.5\n3.4\n3.4\n4\nAB\n0.5\n40\ny";

// Whether the process still runs (a zombie has ended).
bool still_running(pid_t child) {
  const std::string stat = testing_support::read_file("/proc/" + std::to_string(child) + "/stat");
  const std::size_t end_of_name = stat.rfind(')');
  return end_of_name != std::string::npos && end_of_name + 2 < stat.size() &&
         stat[end_of_name + 2] != 'Z';
}

class ProgramWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!platform::window_view_built_in()) GTEST_SKIP() << "built without SDL2: no window";
    if (const std::string tool = testing_support::missing_window_tool(); !tool.empty())
      GTEST_SKIP() << tool << " is not installed";
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", display_->name().c_str(), 1);  // for xdotool and import
  }

  // Runs the sample job in a window; `once_saved` runs when the window shows the finished
  // picture, with the window's id, and is to dismiss it.
  ProcessResult run_sample(const TemporaryDirectory& directory, const std::string& keys_after,
                           const std::function<void(pid_t, const std::string&)>& once_saved) {
    ProcessOptions options;
    options.directory = directory.path();
    options.arguments = {"job"};
    options.input = std::string(kSampleDialogue) + keys_after;
    options.keep_input_open = true;  // the end of standard input is not what ends the wait
    // The window system's libraries keep memory until the process ends.
    options.environment = {{"DISPLAY", display_->name()},
                           {"LYAPUNOV_DISPLAY", "window"},
                           {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.timeout_seconds = 60;
    options.while_running = [&](pid_t child, int) {
      const std::string window =
          window_titled("job - (complete|stopped at row [0-9]+, column [0-9]+) - ");
      ASSERT_FALSE(window.empty()) << "no window with the finished picture";
      once_saved(child, window);
    };
    return testing_support::run_program(options);
  }

  std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(ProgramWindow, ShowsTheSavedPictureScaledToTheWindowUntilAKeyThenEndsWithItsCode) {
  const TemporaryDirectory directory;
  Image shot, doubled, picture;
  std::string title;
  bool waited = false;
  const ProcessResult result = run_sample(directory, "", [&](pid_t child, const std::string& id) {
    // The title names the outcome only once both files are written.
    picture = testing_support::decoded_image(directory.file("job.pcx"));
    EXPECT_TRUE(testing_support::file_exists(directory.file("job.dta")));
    // Off the window, the title tells no point under the pointer.
    trimmed_output("xdotool mousemove 0 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    waited = still_running(child);
    title = trimmed_output("xdotool getwindowname " + id);
    shot = testing_support::window_screenshot(id);
    // Made twice as large, the window shows every pixel as a square of four.
    trimmed_output("xdotool windowmove --sync " + id + " 0 0 windowsize --sync " + id +
                   " 1280 960");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    doubled = testing_support::window_screenshot(id);
    trimmed_output("xdotool windowfocus --sync " + id + " key q");
  });
  EXPECT_TRUE(waited) << "the window waits for the user";
  EXPECT_EQ(title,
            "lyapunov - job - complete - drag/wheel/right click: zoom, Backspace: back, a key: "
            "close");
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  EXPECT_EQ(testing_support::pixels_unlike_scaled(shot, picture, 1, 0, 0), 0);
  ASSERT_EQ(doubled.width, 1280);
  ASSERT_EQ(doubled.height, 960);
  EXPECT_EQ(testing_support::pixels_unlike_scaled(doubled, picture, 2, 0, 0), 0);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
}

// Every way of dismissing the window ends the program with code 0, after a complete scan and
// after one stopped by a key.
TEST_F(ProgramWindow, AKeyAClickTheCloseButtonOrAStopSignalEndsTheWait) {
  const struct Case {
    const char* name;
    std::function<void(pid_t, const std::string&)> dismiss;
  } cases[] = {
      {"key",
       [](pid_t, const std::string& id) {
         trimmed_output("xdotool windowfocus --sync " + id + " key space");
       }},
      {"click",
       [](pid_t, const std::string& id) {
         trimmed_output("xdotool mousemove --window " + id + " 100 100 click 1");
       }},
      {"close button",
       [](pid_t, const std::string& id) { testing_support::send_close_request(id); }},
      {"SIGTERM", [](pid_t child, const std::string&) { kill(child, SIGTERM); }},
      {"SIGHUP", [](pid_t child, const std::string&) { kill(child, SIGHUP); }},
  };
  for (const Case& c : cases) {
    for (const std::string keys_after : {"", "x"}) {
      SCOPED_TRACE(std::string(c.name) + (keys_after.empty() ? ", complete" : ", stopped"));
      const TemporaryDirectory directory;
      bool waited = false;
      const auto started = Clock::now();
      const ProcessResult result =
          run_sample(directory, keys_after, [&](pid_t child, const std::string& id) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            waited = still_running(child);
            c.dismiss(child, id);
          });
      EXPECT_TRUE(waited);
      EXPECT_EQ(result.exit_code, 0) << result.errors;
      EXPECT_EQ(result.signal, 0);
      EXPECT_LT(Clock::now() - started, std::chrono::seconds(20)) << "ended by the dismissal";
      const std::string parameters = testing_support::read_file(directory.file("job.dta"));
      EXPECT_EQ(parameters.find("\r\n480\r\n") != std::string::npos, keys_after.empty());
    }
  }
}

// Run from a shell in a terminal, the window's wait ends as well at a key or Ctrl-C typed in
// that terminal, and whatever else was typed there does not reach the shell's line.
TEST_F(ProgramWindow, AKeyOrCtrlCTypedInTheTerminalEndsTheWaitAndNothingReachesTheShell) {
  for (const char* tool : {"tmux", "bash"})
    if (!testing_support::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
  for (const auto& ending : testing_support::kEndingsWithKeysBehind) {
    SCOPED_TRACE(ending.name);
    const TemporaryDirectory directory;
    TmuxPane pane(TmuxPane::interactive_shell());
    ASSERT_TRUE(testing_support::start_job_at_prompt(
        pane,
        "cd " + testing_support::shell_quoted(directory.path()) + " && env DISPLAY=" +
            display_->name() + " LYAPUNOV_DISPLAY=window ASAN_OPTIONS=detect_leaks=0 " +
            testing_support::shell_quoted(testing_support::program_path()) + " job",
        {"2.5", "3.4", "3.4", "4", "AB", "0.5", "40"}))
        << pane.text();
    ASSERT_FALSE(window_titled("job - complete - ").empty()) << pane.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(pane.text().find("exit="), std::string::npos) << "the window waits";

    pane.send_bytes(ending.typed);
    // Well within this, as soon as the terminal is read: the wait looks at it every 20 ms.
    EXPECT_EQ(testing_support::prompt_line_after_exit(pane, 0, std::chrono::seconds(5)), "$")
        << pane.text();
    EXPECT_NE(pane.text().find("job: complete\n"), std::string::npos) << pane.text();
  }
}

}  // namespace
