/*
 * Runs a private X server and works with the windows on it through installed programs. The
 * VirtualDisplay constructor forks Xvfb and learns the display number through a pipe; the
 * destructor ends that process. The window and decoding functions build shell commands and parse
 * what comes back: text for window ids, binary PPM for pictures. No command names a display, so
 * the tools go by DISPLAY in the environment, which has to hold name() before they run.
 */
#include "support/virtual_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/process.h"

namespace testing_support {
namespace {

// Reads a binary PPM (P6, maximum value 255).
Image read_ppm(const std::string& text) {
  Image image;
  int maximum = 0, header_bytes = 0;
  // %n stores the number of characters consumed and is not counted in the result. For "P6\n2
  // 2\n255\n" it stores 10, so the pixels start at 11 and the text must be 23 bytes long; any
  // other length gives an empty image.
  if (std::sscanf(text.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maximum,
                  &header_bytes) != 3 ||
      maximum != 255)
    return {};
  const std::size_t bytes = static_cast<std::size_t>(image.width * image.height) * 3;
  const std::size_t start = static_cast<std::size_t>(header_bytes) + 1;  // one blank follows
  if (text.size() != start + bytes) return {};
  image.rgb.assign(text.begin() + static_cast<long>(start), text.end());
  return image;
}

std::string unique_temporary_name(const std::string& suffix) {
  static std::atomic<int> count{0};
  return "/tmp/lyapunov-x-" + std::to_string(getpid()) + "-" + std::to_string(count++) + suffix;
}

// Xlib is called through ctypes, whose default int results would cut 64-bit pointers, hence the
// declared types. The empty event mask sends the event to the client that created the window, and
// XFlush pushes it out before the script ends.
constexpr const char* kCloseRequestScript = R"(
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("size", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
display = x.XOpenDisplay(None)
event = Event()
event.client.type = 33
event.client.window = int(sys.argv[1])
event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.client.format = 32
event.client.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.client.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
)";

}  // namespace

std::string missing_window_tool() {
  for (const char* tool : {"Xvfb", "xdotool", "import", "convert", "python3"})
    if (!have_program(tool)) return tool;
  return "";
}

std::string window_titled(const std::string& title) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end) {
    std::string found = trimmed_output("xdotool search --name '" + title + "' 2>/dev/null");
    // xdotool prints one id per line; with a single id find gives npos and the whole text is kept.
    if (!found.empty()) return found.substr(0, found.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

std::string trimmed_output(const std::string& command) {
  std::string output = command_output(command);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

VirtualDisplay::VirtualDisplay() {
  int ready[2];
  if (pipe(ready) != 0) return;
  server_ = fork();
  if (server_ == 0) {
    close(ready[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string fd = std::to_string(ready[1]);
    // Room for a window at twice the picture's size.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached when Xvfb cannot be run: leaves without running the parent's exit handlers, and the
    // closed pipe gives the parent an empty name.
    std::_Exit(127);
  }
  // While the parent held its own copy of the write end, the death of the server would not show as
  // end of file.
  close(ready[1]);
  std::string number;
  char c;
  // Each byte may take ten seconds; a timeout, end of file or the newline ends the number.
  pollfd readable{ready[0], POLLIN, 0};
  while (poll(&readable, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  // After a failed pipe or fork server_ is -1, and kill would take that as every process it may
  // signal.
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

int pixels_unlike_scaled(const Image& shot, const Image& picture, int scale, int left, int top) {
  int wrong = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int picture_x = (x - left) / scale, picture_y = (y - top) / scale;
      // Division rounds toward zero, so just left of the picture (x 9, left 10, scale 2) picture_x
      // is 0; x and y are therefore tested themselves.
      const bool inside =
          x >= left && y >= top && picture_x < picture.width && picture_y < picture.height;
      static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
      const std::uint8_t* want = inside ? picture.at(picture_x, picture_y) : kBlack;
      const std::uint8_t* seen = shot.at(x, y);
      if (std::equal(seen, seen + 3, want)) continue;
      if (wrong++ < 3)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << int(seen[0]) << ","
                      << int(seen[1]) << "," << int(seen[2]) << ", not " << int(want[0]) << ","
                      << int(want[1]) << "," << int(want[2]);
    }
  }
  return wrong;
}

Image window_screenshot(const std::string& window) {
  const std::string path = unique_temporary_name(".ppm");
  // read_ppm accepts no maximum but 255, which -depth 8 asks for.
  command_output("import -window " + window + " -depth 8 ppm:" + path);
  const Image image = read_ppm(read_file(path));
  std::remove(path.c_str());
  return image;
}

Image decoded_image(const std::string& path) {
  // Not trimmed_output: the last bytes of the pixels may equal a line end or a blank.
  return read_ppm(command_output("convert " + shell_quoted(path) + " -depth 8 ppm:-"));
}

void send_close_request(const std::string& window) {
  const std::string script = unique_temporary_name(".py");
  write_file(script, kCloseRequestScript);
  command_output("python3 " + script + " " + window);
  std::remove(script.c_str());
}

}  // namespace testing_support
