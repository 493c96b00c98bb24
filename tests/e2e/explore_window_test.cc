// Exploring with the mouse in the window, on a virtual X display: a drag over the picture frames
// a new job, a right click makes one twice as wide and high around the point, the wheel one half
// or twice as large about the pointer, and the run goes on with the new job in the same window;
// Backspace over the waiting picture goes back to the view before. The title tells the point
// under the pointer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/view/live_view_backend.h"
#include "support/process.h"
#include "support/view_bounds.h"
#include "support/virtual_display.h"

namespace {

using testing_support::decoded_image;
using testing_support::exact_view_bounds;
using testing_support::file_exists;
using testing_support::file_lines;
using testing_support::Image;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::TemporaryDirectory;
using testing_support::trimmed_output;
using testing_support::VirtualDisplay;
using testing_support::window_screenshot;
using testing_support::window_titled;

// The sample's rectangle at 40 iterations: the same views, at a tenth of the work.
constexpr const char* kSampleDialogue = "2.5\n3.4\n3.4\n4\nAB\n0.5\n40\ny";

// Waits up to ten seconds for a file to appear.
bool file_appears(const std::string& path) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (file_exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A left drag from (x1, y1) to (x2, y2) in window coordinates, through a point between them.
std::string drag(const std::string& id, int x1, int y1, int x2, int y2) {
  const auto at = [&](int x, int y) {
    return " mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y);
  };
  return "xdotool" + at(x1, y1) + " mousedown 1" + at((x1 + x2) / 2, (y1 + y2) / 2) + at(x2, y2) +
         " mouseup 1";
}

std::string right_click(const std::string& id, int x, int y) {
  return "xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
         " click 3";
}

std::string key(const std::string& id, const std::string& name) {
  return "xdotool windowfocus --sync " + id + " key " + name;
}

// The lines that tell of a change of view, in their order.
std::vector<std::string> view_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("now ", 0) == 0) lines.push_back(line);
  return lines;
}

// The bounds, the first four lines of a parameter file.
std::vector<std::string> bounds_in(const std::string& parameter_file) {
  const std::vector<std::string> lines = file_lines(parameter_file);
  if (lines.size() < 4) return lines;
  return std::vector<std::string>(lines.begin(), lines.begin() + 4);
}

// How many pixels of the rows above `rows` differ between two pictures.
int pixels_unlike_above(const Image& one, const Image& other, int rows) {
  if (one.width != other.width || one.height < rows || other.height < rows) return -1;
  int unlike = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < one.width; ++x)
      if (!std::equal(one.at(x, y), one.at(x, y) + 3, other.at(x, y))) ++unlike;
  return unlike;
}

std::string complete_window(const std::string& job) {
  return window_titled("lyapunov - " + job + " - complete - ");
}

class ExploreWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!platform::window_view_built_in()) GTEST_SKIP() << "built without SDL2: no window";
    if (const std::string tool = testing_support::missing_window_tool(); !tool.empty())
      GTEST_SKIP() << tool << " is not installed";
    if (!testing_support::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", display_->name().c_str(), 1);  // for xdotool
  }

  // Runs the program on `job` in a window; `with_window` drives it and is to end it.
  ProcessResult run_in_window(const TemporaryDirectory& directory, const std::string& job,
                              const std::string& input,
                              const std::function<void(pid_t)>& with_window) {
    ProcessOptions options;
    options.directory = directory.path();
    options.arguments = {job};
    options.input = input;
    options.keep_input_open = true;
    options.environment = {{"DISPLAY", display_->name()},
                           {"LYAPUNOV_DISPLAY", "window"},
                           {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.timeout_seconds = 120;
    options.while_running = [&](pid_t child, int) { with_window(child); };
    return testing_support::run_program(options);
  }

  // The job as a run without any view leaves it.
  static ProcessResult run_without_view(const TemporaryDirectory& directory, const std::string& job,
                                        const std::string& input) {
    ProcessOptions options;
    options.directory = directory.path();
    options.arguments = {job};
    options.input = input;
    options.environment = {{"LYAPUNOV_DISPLAY", "none"}};
    return testing_support::run_program(options);
  }

  std::unique_ptr<VirtualDisplay> display_;
};

// Each way of asking for a view over the finished sample makes sample-1 with the bounds of
// exact arithmetic, the sample's sequence, start value and iterations, scanned from 0/0.
TEST_F(ExploreWindow, ADragOrARightClickOverTheFinishedPictureMakesTheNextJob) {
  const struct Case {
    const char* name;
    std::function<std::string(const std::string& id)> action;
    std::string view;  // the frame or point, for exact_view_bounds
  } cases[] = {
      // 101 pixels wide: 4:3 makes 76 rows from where the drag began.
      {"drag down to the right", [](const std::string& id) { return drag(id, 100, 37, 200, 60); },
       "in 100 37 200 112"},
      {"drag up to the left", [](const std::string& id) { return drag(id, 200, 112, 100, 20); },
       "in 100 37 200 112"},
      {"drag with Shift held",
       [](const std::string& id) {
         return "xdotool windowfocus --sync " + id + " keydown shift && " +
                drag(id, 100, 37, 200, 60) + " && xdotool keyup shift";
       },
       "in 100 37 200 60"},
      {"right click", [](const std::string& id) { return right_click(id, 319, 239); },
       "out 319 239"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryDirectory directory;
    bool new_view_shown = false;
    const ProcessResult result = run_in_window(directory, "sample", kSampleDialogue, [&](pid_t) {
      const std::string id = complete_window("sample");
      ASSERT_FALSE(id.empty()) << "no window with the finished sample";
      trimmed_output(c.action(id));
      const std::string view_window = complete_window("sample-1");
      new_view_shown = !view_window.empty();
      trimmed_output("xdotool windowfocus --sync " + (new_view_shown ? view_window : id) +
                     " key q");
    });
    EXPECT_TRUE(new_view_shown);
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_NE(
        result.output.find("now sample-1, zoomed " + std::string(c.view[0] == 'i' ? "in" : "out") +
                           " from sample (back to it: lyapunov sample)\n"),
        std::string::npos)
        << result.output;
    const std::vector<std::string> view = file_lines(directory.file("sample-1.dta"));
    const std::vector<std::string> bounds = exact_view_bounds(directory.file("sample.dta"), c.view);
    ASSERT_EQ(view.size(), 9u);
    ASSERT_EQ(bounds.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(view.begin(), view.begin() + 4), bounds);
    const std::vector<std::string> rest(view.begin() + 4, view.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"0", "480", "AB", " 5.00000000000000E-0001", "40"}));
    EXPECT_FALSE(file_exists(directory.file("sample-2.dta")));
  }
}

// One start walks from view to view: in, then out, each view numbered under the sample's name;
// Backspace goes back view by view, each painted back from its files, and at the sample leaves
// the picture waiting; the wheel then zooms in about the pointer, whose point the title tells
// before and after. The sample keeps the files a key leaves, and each view's picture is the one
// a job started with its parameters draws.
TEST_F(ExploreWindow, OneRunWalksFromViewToViewAndBackAndEachPictureIsThatOfItsJob) {
  const TemporaryDirectory directory;
  std::string first_view_file;
  Image painted_back;
  const ProcessResult result = run_in_window(directory, "sample", kSampleDialogue, [&](pid_t) {
    const std::string id = complete_window("sample");
    ASSERT_FALSE(id.empty());
    trimmed_output(drag(id, 64, 48, 127, 70));
    // Written at once, before the new job's scan.
    ASSERT_TRUE(file_appears(directory.file("sample-1.dta")));
    first_view_file = read_file(directory.file("sample-1.dta"));
    const std::string first = complete_window("sample-1");
    ASSERT_FALSE(first.empty());
    trimmed_output(right_click(first, 500, 100));
    const std::string second = complete_window("sample-2");
    ASSERT_FALSE(second.empty());
    // Until it ends, the run holds every job it has taken up.
    for (const char* job : {"sample", "sample-1", "sample-2"})
      EXPECT_EQ(run_without_view(directory, job, "").exit_code, 2) << job;
    trimmed_output(key(second, "BackSpace"));
    const std::string back = complete_window("sample-1");
    ASSERT_FALSE(back.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the title comes first
    painted_back = window_screenshot(back);
    trimmed_output(key(back, "BackSpace"));
    const std::string sample = complete_window("sample");
    ASSERT_FALSE(sample.empty());
    // Nothing to go back to: the picture waits on.
    trimmed_output(key(sample, "BackSpace"));
    trimmed_output("xdotool mousemove --window " + sample + " 64 48");
    // 2.5 + 64 * 0.9 / 640 and 4 - 48 * 0.6 / 480.
    ASSERT_FALSE(window_titled("^a 2\\.5900 b 3\\.9400 - lyapunov - sample - complete").empty());
    trimmed_output("xdotool click 4");
    const std::string wheeled =
        window_titled("^a 2\\.5900 b 3\\.9400 - lyapunov - sample-3 - complete");
    ASSERT_FALSE(wheeled.empty()) << "the point stays under the pointer";
    trimmed_output(key(wheeled, "q"));
  });
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(view_lines(result.output),
            (std::vector<std::string>{
                "now sample-1, zoomed in from sample (back to it: lyapunov sample)",
                "now sample-2, zoomed out from sample-1 (back to it: lyapunov sample-1)",
                "now sample-1, back from sample-2 (to it again: lyapunov sample-2)",
                "now sample, back from sample-1 (to it again: lyapunov sample-1)",
                "now sample-3, zoomed in from sample (back to it: lyapunov sample)"}));
  EXPECT_EQ(first_view_file.find("\r\n0\r\n0\r\nAB\r\n"), 98u) << first_view_file;
  EXPECT_EQ(bounds_in(directory.file("sample-2.dta")),
            exact_view_bounds(directory.file("sample-1.dta"), "out 500 100"));
  EXPECT_EQ(bounds_in(directory.file("sample-3.dta")),
            exact_view_bounds(directory.file("sample.dta"), "wheel-in 64 48"));
  EXPECT_FALSE(file_exists(directory.file("sample-1-1.dta")));
  EXPECT_EQ(testing_support::pixels_unlike_scaled(
                painted_back, decoded_image(directory.file("sample-1.pcx")), 1, 0, 0),
            0)
      << "the view gone back to shows its picture";

  // The sample as a run without a view leaves it.
  const TemporaryDirectory alone;
  ASSERT_EQ(run_without_view(alone, "sample", kSampleDialogue).exit_code, 0);
  EXPECT_EQ(read_file(directory.file("sample.dta")), read_file(alone.file("sample.dta")));
  EXPECT_EQ(read_file(directory.file("sample.pcx")), read_file(alone.file("sample.pcx")));

  // Each view started as a job of its own, from its parameter file at scan position 0/0.
  for (const std::string view : {"sample-1", "sample-2", "sample-3"}) {
    SCOPED_TRACE(view);
    std::string parameters = read_file(directory.file(view + ".dta"));
    const std::size_t position = parameters.find("\r\n0\r\n480\r\n");
    ASSERT_NE(position, std::string::npos);
    parameters.replace(position, 10, "\r\n0\r\n0\r\n");
    testing_support::write_file(alone.file("fresh.dta"), parameters);
    ASSERT_EQ(run_without_view(alone, "fresh", "").exit_code, 0);
    EXPECT_EQ(read_file(alone.file("fresh.dta")), read_file(directory.file(view + ".dta")));
    EXPECT_EQ(read_file(alone.file("fresh.pcx")), read_file(directory.file(view + ".pcx")));
  }
}

// During the scan a drag stops it as a key would: the sample is saved where it stopped and can
// be resumed; so does the wheel in the new view's scan, where Backspace is a key that stops it.
// Backspace over that view's waiting picture goes back to the view before, painted back from its
// files and scanned on from where it stopped. A drag too small for a view is a click: it ends the
// wait over the finished picture and makes no job.
TEST_F(ExploreWindow, ADragOrTheWheelStopsTheScanAsAKeyAndATinyDragIsAClick) {
  {
    const TemporaryDirectory directory;
    std::string stopped_view;  // slow-1.dta as the wheel left it
    Image stopped_picture;
    std::string resumed_title;
    const ProcessResult result =
        run_in_window(directory, "slow", "2.5\n3.4\n3.4\n4\nAB\n0.5\n30000\ny", [&](pid_t) {
          const std::string id = window_titled("lyapunov - slow - row [0-9]+ of 480");
          ASSERT_FALSE(id.empty());
          trimmed_output(drag(id, 10, 10, 100, 20));
          // Past its first row, so that a scan begun afresh would show.
          const std::string view = window_titled("lyapunov - slow-1 - row [1-9][0-9]* of 480");
          ASSERT_FALSE(view.empty());
          trimmed_output("xdotool mousemove --window " + view + " 200 150 click 5");
          const std::string wheeled = window_titled("lyapunov - slow-2 - row [0-9]+ of 480");
          ASSERT_FALSE(wheeled.empty());
          stopped_view = read_file(directory.file("slow-1.dta"));
          stopped_picture = decoded_image(directory.file("slow-1.pcx"));
          trimmed_output(key(wheeled, "BackSpace"));
          const std::string waiting = window_titled("lyapunov - slow-2 - stopped at row");
          ASSERT_FALSE(waiting.empty());
          trimmed_output(key(waiting, "BackSpace"));
          const std::string resumed = window_titled("lyapunov - slow-1 - row [0-9]+ of 480");
          ASSERT_FALSE(resumed.empty());
          resumed_title = trimmed_output("xdotool getwindowname " + resumed);
          trimmed_output(key(resumed, "q"));
          const std::string stopped = window_titled("lyapunov - slow-1 - stopped at row");
          ASSERT_FALSE(stopped.empty());
          trimmed_output(key(stopped, "q"));
        });
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(view_lines(result.output),
              (std::vector<std::string>{
                  "now slow-1, zoomed in from slow (back to it: lyapunov slow)",
                  "now slow-2, zoomed out from slow-1 (back to it: lyapunov slow-1)",
                  "now slow-1, back from slow-2 (to it again: lyapunov slow-2)"}));
    const std::vector<std::string> slow = file_lines(directory.file("slow.dta"));
    ASSERT_EQ(slow.size(), 9u);
    EXPECT_NE(slow[5], "480") << "stopped by the drag";
    EXPECT_EQ(bounds_in(directory.file("slow-1.dta")),
              exact_view_bounds(directory.file("slow.dta"), "in 10 10 100 77"));
    EXPECT_EQ(bounds_in(directory.file("slow-2.dta")),
              exact_view_bounds(directory.file("slow-1.dta"), "wheel-out 200 150"));
    const std::vector<std::string> wheeled = file_lines(directory.file("slow-2.dta"));
    ASSERT_EQ(wheeled.size(), 9u);
    EXPECT_NE(wheeled[5], "480") << "stopped by Backspace";

    // slow-1 went on from where the wheel stopped it, on the picture it had then.
    std::istringstream first(stopped_view);
    std::string line;
    for (int skip = 0; skip < 5; ++skip) std::getline(first, line);
    std::getline(first, line);
    const int stopped_row = std::stoi(line);
    ASSERT_GT(stopped_row, 0);
    std::smatch row;
    ASSERT_TRUE(std::regex_search(resumed_title, row, std::regex("slow-1 - row ([0-9]+) of")))
        << resumed_title;
    EXPECT_GE(std::stoi(row[1]), stopped_row) << resumed_title;
    const std::vector<std::string> view = file_lines(directory.file("slow-1.dta"));
    ASSERT_EQ(view.size(), 9u);
    EXPECT_GE(std::stoi(view[5]), stopped_row);
    EXPECT_EQ(pixels_unlike_above(decoded_image(directory.file("slow-1.pcx")), stopped_picture,
                                  stopped_row),
              0);
  }
  {
    const TemporaryDirectory directory;
    const ProcessResult result = run_in_window(directory, "sample", kSampleDialogue, [&](pid_t) {
      const std::string id = complete_window("sample");
      ASSERT_FALSE(id.empty());
      trimmed_output(drag(id, 100, 100, 102, 110));
    });
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_FALSE(file_exists(directory.file("sample-1.dta")));
  }
}

// A view whose job could not be kept ends the run with exit code 2 and the reason; the job it
// was to leave is saved all the same.
TEST_F(ExploreWindow, AViewWhoseFilesCannotBeWrittenEndsTheRunWithCode2) {
  const TemporaryDirectory directory;
  ASSERT_EQ(mkdir(directory.file("sample-1.pcx").c_str(), 0755), 0);
  const ProcessResult result = run_in_window(directory, "sample", kSampleDialogue, [&](pid_t) {
    const std::string id = complete_window("sample");
    ASSERT_FALSE(id.empty());
    trimmed_output(drag(id, 100, 37, 200, 60));
  });
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.errors, "lyapunov: sample-1.pcx: cannot create: Is a directory\n");
  EXPECT_FALSE(file_exists(directory.file("sample-1.dta")));
  EXPECT_EQ(file_lines(directory.file("sample.dta"))[5], "480");
}

}  // namespace
