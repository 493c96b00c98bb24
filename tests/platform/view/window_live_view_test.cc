// The window on a virtual X display: the display memory shown exactly, keys, resizing, closing,
// and drags that become pointer requests.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/view/live_view.h"
#include "platform/view/live_view_backend.h"
#include "platform/view/view_choice.h"
#include "support/process.h"
#include "support/virtual_display.h"
#include "view_fixture.h"

// The window system's libraries keep some memory until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libXi\nleak:libXext\n"
         "leak:libXcursor\nleak:libXrandr\nleak:libxkbcommon\n";
}

namespace platform {
namespace {

using namespace view_testing;
using testing_support::VirtualDisplay;
// The output of a command without its trailing line end and blanks.
const auto command_output = testing_support::trimmed_output;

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
  ASSERT_EQ(shot.width, kPictureWidth);
  ASSERT_EQ(shot.height, kPictureHeight);
  ASSERT_EQ(shot.rgb.size(), std::size_t{kPictureWidth * kPictureHeight * 3});
  int wrong_pixels = 0;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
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
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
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
