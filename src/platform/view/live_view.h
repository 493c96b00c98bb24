// The live view: shows the emulated card's display memory while the picture forms, in a window
// or on the terminal, as chosen at start-up (view_choice.h). The program owns one and hands it
// to whoever shows progress, takes pointer requests or keeps the finished picture on the screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/terminal_mouse.h"
#include "platform/view/pointer_request.h"
#include "platform/view/view_choice.h"

namespace platform {

class LiveViewBackend;
struct FrameImage;

// Whether the scan finished the picture or stopped before its end.
enum class PictureState { kComplete, kPartial };

class LiveView : public ViewInput {
 public:
  // A view of the kind chosen; nothing is shown before open().
  explicit LiveView(ViewChoice choice = {});
  ~LiveView() override;
  LiveView(const LiveView&) = delete;
  LiveView& operator=(const LiveView&) = delete;

  // Opens the view once the display mode is set; the console looks at its input from here on.
  // A window that cannot be opened falls back to the terminal view unless it was asked for by
  // name: then the run goes on without a view, and the returned notice says why ("cannot open a
  // window (...); going on without one"). Does nothing when the view is open.
  std::optional<std::string> open();
  // Presents the last frame and closes a window; the terminal view stays on the screen.
  void close();

  // Called from the console's key test: presents the picture when a frame is due (at most 60 per
  // second) and collects keys pressed in the window. Cheap when nothing is due.
  void poll() override;
  // Keys pressed in the window (closing the window counts as a key).
  bool key_waiting() override { return !window_keys_.empty(); }
  unsigned char read_key() override;
  // A mouse report read by the console from the terminal, for the terminal view.
  void terminal_mouse(const TerminalMouse& mouse) override;

  // Mouse requests over the picture, in the order made. They are no keys: the key test does not
  // see them; the scan ends on one as on a key. Taken only while a frame shaper is set.
  void set_frame_shaper(FrameShaper shaper);
  bool pointer_request_waiting() const { return !pointer_requests_.empty(); }
  std::optional<PointerRequest> take_pointer_request();
  // The readout of the point under the pointer, handed to the window or the terminal view.
  void set_point_readout(PointReadout readout);

  // The job's name and the scan's progress, shown in the window's title or the terminal view's
  // status line ("lyapunov - JOB - row 137 of 480, 28.5 %").
  void set_job_name(std::string_view name);
  void set_status(std::string_view text);
  const std::string& status() const { return status_text_; }

  // Before the save: the view keeps a copy of the picture as it is now, which the picture file
  // will hold, and shows that copy from here on; the marks the save leaves on the screen do not
  // reach it.
  void hold_picture(PictureState state);
  // After the job files are written: a window stays open, showing the picture and `status` in
  // its title, until a key or a click in it, a key typed on the terminal (where the keys come
  // from one), its closing, SIGTERM, SIGHUP or Ctrl-C, or a pointer request (a drag, a right
  // click, the wheel; Backspace typed on the terminal asks to go back). The terminal view waits
  // so, with `status` on its last line, over a complete picture when the keys come from the
  // terminal; over a stopped one it returns at once, since the key that stopped the scan, typed
  // there, was the way out. Without a view it returns at once.
  void keep_until_dismissed(std::string_view status);
  // The view shows the display memory again, no longer the copy held for the save.
  void release_picture();
  // Whether the view draws on the terminal (text written there would land in the picture).
  bool on_terminal() const;

 private:
  using Clock = std::chrono::steady_clock;
  bool terminal_key_ends_wait(Console& keys);
  void update_title();
  FrameImage frame_image() const;
  void present_frame();

  ViewChoice choice_;
  std::unique_ptr<LiveViewBackend> backend_;
  Clock::time_point next_frame_due_{};
  Clock::duration frame_interval_{};
  bool frame_shown_ = false;
  std::uint64_t shown_write_count_ = 0;
  std::string job_name_;
  std::string status_text_;
  std::string title_;
  bool title_changed_ = true;
  std::deque<unsigned char> window_keys_;
  std::deque<PointerRequest> pointer_requests_;
  FrameShaper frame_shaper_ = nullptr;
  PointReadout point_readout_;
  // The picture as it was before the save, once held.
  std::optional<std::vector<std::uint8_t>> held_picture_;
  PictureState held_state_ = PictureState::kPartial;
  // While the finished picture waits, the wait itself looks at the view; a click ends it.
  bool waiting_ = false;
  bool clicked_ = false;
};

// What the status line or the window's title shows.
std::string live_view_title(std::string_view job_name, std::string_view status);

// At start-up: clears a terminal view left by an earlier run (the text mode comes back).
void live_view_clear_leftover();

}  // namespace platform
