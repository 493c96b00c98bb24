// A virtual X display for window tests: an Xvfb server of our own, screenshots of a window as
// the server holds them, and the window manager's close request, which no installed tool sends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The tools the window tests need, or the first that is missing ("" when all are installed).
std::string missing_window_tool();

// The output of a command without its trailing line ends and blanks.
std::string trimmed_output(const std::string& command);

// The id of the first window whose title matches the regular expression `title`, waited for
// up to a minute ("" if none shows): a title that comes when a scan is done may take that long
// in a sanitized build on a machine of two cores.
std::string window_titled(const std::string& title);

// An Xvfb server on the first free display number; stopped by the destructor.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // ":N", or "" when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // row-major, red-green-blue per pixel
  const std::uint8_t* at(int x, int y) const {
    return &rgb[static_cast<std::size_t>(y * width + x) * 3];
  }
};

// How many pixels of `shot` differ from `picture` drawn `scale` times its size with its top-left
// corner at (left, top), plus those around it that are not black; the first few are reported.
int pixels_unlike_scaled(const Image& shot, const Image& picture, int scale, int left, int top);

// What the window shows, read back from the X server (an empty image when that fails).
Image window_screenshot(const std::string& window);
// An image file as an independent decoder (ImageMagick) reads it.
Image decoded_image(const std::string& path);

// Asks the window to close as a click on its close button does (WM_DELETE_WINDOW).
void send_close_request(const std::string& window);

}  // namespace testing_support
