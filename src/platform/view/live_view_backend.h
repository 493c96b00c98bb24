// The two kinds of live view behind live_view.h: a window and the terminal.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console/terminal_mouse.h"
#include "platform/view/pointer_request.h"
#include "platform/view/terminal_view.h"

namespace platform {

class LiveViewBackend {
 public:
  virtual ~LiveViewBackend() = default;
  // Shortest time between two frames.
  virtual std::chrono::milliseconds frame_interval() const = 0;
  // Shows the frame when the picture or the status changed or the view itself needs a redraw.
  virtual void present(const FrameImage& image, bool picture_changed, std::string_view status,
                       bool status_changed) = 0;
  // Keys pressed in the view, as a terminal would deliver them, and the pointer requests made.
  virtual void collect_input(std::deque<unsigned char>& keys,
                             std::deque<PointerRequest>& requests) = 0;
  // A mouse report the console read from the terminal; the requests it makes go to `requests`.
  // A click, a press that asks for nothing, ends the wait over the finished picture.
  enum class PointerOutcome { kNothing, kClick };
  virtual PointerOutcome terminal_mouse(const TerminalMouse& /*mouse*/,
                                        std::deque<PointerRequest>& /*requests*/) {
    return PointerOutcome::kNothing;
  }
  // Whether the view can stay to show the finished picture (a window can; the terminal view
  // does where LiveView::keep_until_dismissed says).
  virtual bool keeps_finished_picture() const { return false; }
  // Waits at most `longest` for the user to dismiss the finished picture (a key, a click, the
  // view closed); true once that happened. Pointer requests made meanwhile go to `requests`.
  virtual bool wait_for_dismissal(std::chrono::milliseconds /*longest*/,
                                  std::deque<PointerRequest>& /*requests*/) {
    return true;
  }
  // Shows the last frame, then gives up the view.
  virtual void close(const FrameImage& image, std::string_view status) = 0;
  // Shapes the frames dragged over the picture (nullptr: no pointer requests are made).
  void set_frame_shaper(FrameShaper shaper) { shaper_ = shaper; }
  // Tells the plane's point under the pointer (empty: the view shows none).
  void set_point_readout(PointReadout readout) { readout_ = std::move(readout); }

 protected:
  FrameShaper shaper_ = nullptr;
  PointReadout readout_;
};

// The terminal view, drawing on standard output. Usable only when standard output is a terminal.
bool terminal_view_possible();
std::unique_ptr<LiveViewBackend> make_terminal_view();
// Async-signal-safe: puts the terminal's colours and cursor back (the picture stays).
void terminal_view_reset_attributes();

// The window, when the program is built with SDL2 (sdl_window_view.cc).
// Connects to the display; on failure returns false and sets reason.
bool window_system_start(std::string& reason);
std::unique_ptr<LiveViewBackend> make_window_view(std::string& error);
// Whether this build has the window at all.
bool window_view_built_in();

}  // namespace platform
