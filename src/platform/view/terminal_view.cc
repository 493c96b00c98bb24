// The terminal view proper: the painter writing to standard output, the cursor and the mouse
// reports switched for the view and back on every way out.
#include "platform/view/terminal_view.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/console/terminal_mouse.h"
#include "platform/os/descriptor_output.h"
#include "platform/os/signals.h"
#include "platform/view/live_view_backend.h"
#include "platform/view/pointer_drag.h"

namespace platform {

namespace {

constexpr auto kTerminalFrameInterval = std::chrono::milliseconds(125);
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kResetAndShowCursor[] = "\x1b[0m\x1b[?25h";

// File-scope because the suspend and program-end hooks read them from signal handlers, which
// get no context; the terminal is the process's one standard output.
std::atomic<bool> terminal_view_active{false};
// Whether the view turned the terminal's mouse reports on (only where it reads the terminal).
std::atomic<bool> mouse_reporting{false};
bool suspend_hook_registered = false;  // the hook list keeps a hook for good once it is added

// A terminal that no longer takes output simply does not show the picture.
void write_all(std::string_view text) { write_all_or_drop(STDOUT_FILENO, text); }

TerminalSize current_terminal_size() {
  winsize window{};
  TerminalSize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    size.columns = window.ws_col;
    size.rows = window.ws_row;
  }
  return size;
}

// Async-signal-safe.
void write_now(std::string_view text) {
  const ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
  (void)ignored;
}

// Async-signal-safe. The reports the terminal sent before it read the switch are dropped: the
// shell would take them for typed text. Once the output is drained the terminal has read the
// switch, and they stand in the input.
void mouse_reporting_off() {
  if (!mouse_reporting.exchange(false)) return;
  write_now(kMouseReportingOff);
  tcdrain(STDOUT_FILENO);
  tcflush(STDIN_FILENO, TCIFLUSH);
}

// A suspend leaves the picture, but gives the shell its cursor and colours, and its mouse.
void show_cursor_for_suspend() {
  if (!terminal_view_active.load()) return;
  mouse_reporting_off();
  write_now(kResetAndShowCursor);
}

// The picture pixel that stands for a cell: the middle one of those it shows.
int middle(const PixelSpan& span) { return (span.first + span.end - 1) / 2; }

class TerminalView : public LiveViewBackend {
 public:
  TerminalView() {
    std::fflush(stdout);  // the console's text comes first
    write_all(kHideCursor);
    terminal_view_active = true;
    mouse_reporting_on();
    if (!suspend_hook_registered) {
      suspend_hook_registered = true;
      at_suspend(show_cursor_for_suspend);
    }
  }

  std::chrono::milliseconds frame_interval() const override { return kTerminalFrameInterval; }

  void present(const FrameImage& image, bool picture_changed, std::string_view status,
               bool status_changed) override {
    const TerminalSize size = current_terminal_size();
    const bool resized = size.columns != size_.columns || size.rows != size_.rows;
    // After a continue the shell's text may stand anywhere on the screen: all is drawn afresh.
    const unsigned continues = continue_count();
    const bool continued = continues != seen_continues_;
    // A drag shows its frame once it has left the cell it began on: before, it is a click.
    const TerminalOverlay overlay{
        drag_left_its_cell_ ? drag_.frame(shaper_, shift_held_) : std::nullopt, readout_text_};
    const bool overlay_changed = overlay != shown_overlay_;
    if (!picture_changed && !status_changed && !resized && !continued && !overlay_changed && drawn_)
      return;
    if (continued) {
      seen_continues_ = continues;
      painter_ = TerminalPainter();
      write_all(kHideCursor);
      mouse_reporting_on();
    }
    size_ = size;
    drawn_ = true;
    shown_overlay_ = overlay;
    std::fflush(stdout);
    write_all(painter_.next_frame(image, size, status, overlay));
  }

  // The console reads the terminal, mouse reports included.
  void collect_input(std::deque<unsigned char>&, std::deque<PointerRequest>&) override {}

  // A left drag frames a view, taking in every pixel of the cells it starts and ends on; a
  // press and release on one cell is a click. A right click asks for a view around the middle
  // pixel of its cell, the wheel for one zoomed in or out about it. Every report over the
  // picture shows the point under the pointer.
  PointerOutcome terminal_mouse(const TerminalMouse& mouse,
                                std::deque<PointerRequest>& requests) override {
    const TerminalLayout& layout = painter_.layout();
    const int column = mouse.column - 1, row = mouse.row - 1;
    PixelArea at;
    const bool on_picture =
        cell_pixels(layout, kPictureWidth, kPictureHeight, column, row, false, at.x, at.y);
    readout_text_ = on_picture && readout_ ? readout_(middle(at.x), middle(at.y)) : "";
    if (!on_picture) {
      // Beside the picture only a drag goes on, held to the picture's edge.
      if (!drag_.active()) {
        const bool click = mouse.pressed && !mouse.motion && mouse.wheel == Wheel::kNone;
        return click ? PointerOutcome::kClick : PointerOutcome::kNothing;
      }
      cell_pixels(layout, kPictureWidth, kPictureHeight, column, row, true, at.x, at.y);
    }
    const Cell cell{column, row};
    if (mouse.wheel != Wheel::kNone) {
      wheel_turned(mouse.wheel, at, requests);
      return PointerOutcome::kNothing;
    }
    if (mouse.motion) {
      drag_moved(at, cell, mouse.shift);
      return PointerOutcome::kNothing;
    }
    if (mouse.button == 0) {
      if (!mouse.pressed) return drag_ended(at, cell, mouse.shift, requests);
      drag_.begin(at);
      drag_cell_ = cell;
      drag_left_its_cell_ = false;
      shift_held_ = mouse.shift;
      return PointerOutcome::kNothing;
    }
    if (!mouse.pressed) return PointerOutcome::kNothing;
    if (mouse.button == 2 && shaper_ != nullptr) {
      requests.push_back({PointerRequest::Kind::kZoomOut, {middle(at.x), middle(at.y)}});
      return PointerOutcome::kNothing;
    }
    return PointerOutcome::kClick;
  }

  // Kept where LiveView::keep_until_dismissed says; the keys and the mouse come through the
  // console, which the wait looks at between these pauses.
  bool keeps_finished_picture() const override { return true; }
  bool wait_for_dismissal(std::chrono::milliseconds longest, std::deque<PointerRequest>&) override {
    std::this_thread::sleep_for(longest);
    return false;
  }

  void close(const FrameImage& image, std::string_view status) override {
    drag_ = PointerDrag();
    drag_left_its_cell_ = false;
    readout_text_.clear();
    present(image, true, status, true);
    // The picture stays; the cursor waits at the start of the cleared status line, so that
    // whatever comes next is written below the picture.
    std::string out;
    append_cursor_position(out, painter_.status_row(), 0);
    out += "\x1b[2K";
    out += kResetAndShowCursor;
    write_all(out);
    mouse_reporting_off();
    terminal_view_active = false;
  }

 private:
  using Wheel = TerminalMouse::Wheel;
  struct Cell {
    int column = 0, row = 0;
    bool operator==(const Cell&) const = default;
  };

  void wheel_turned(Wheel wheel, const PixelArea& at, std::deque<PointerRequest>& requests) {
    if (shaper_ == nullptr) return;
    using Kind = PointerRequest::Kind;
    requests.push_back(
        {wheel == Wheel::kAway ? Kind::kWheelIn : Kind::kWheelOut, {middle(at.x), middle(at.y)}});
  }

  void drag_moved(const PixelArea& at, const Cell& cell, bool shift) {
    if (!drag_.active()) return;
    drag_.move_to(at);
    drag_left_its_cell_ = drag_left_its_cell_ || cell != drag_cell_;
    shift_held_ = shift;
  }

  PointerOutcome drag_ended(const PixelArea& at, const Cell& cell, bool shift,
                            std::deque<PointerRequest>& requests) {
    if (!drag_.active()) return PointerOutcome::kNothing;
    drag_moved(at, cell, shift);
    const std::optional<PointerRequest> request = drag_.end(shaper_, shift);
    if (!request || !drag_left_its_cell_) return PointerOutcome::kClick;
    requests.push_back(*request);
    return PointerOutcome::kNothing;
  }

  void mouse_reporting_on() {
    // Reports are read from standard input: with another input they would be left for the shell.
    if (isatty(STDIN_FILENO) != 1) return;
    write_all(kMouseReportingOn);
    mouse_reporting = true;
  }

  TerminalPainter painter_;
  PointerDrag drag_;
  Cell drag_cell_;
  bool drag_left_its_cell_ = false;
  bool shift_held_ = false;
  std::string readout_text_;
  TerminalOverlay shown_overlay_;
  TerminalSize size_;
  bool drawn_ = false;
  unsigned seen_continues_ = continue_count();
};

}  // namespace

bool terminal_view_possible() { return isatty(STDOUT_FILENO) == 1; }

std::unique_ptr<LiveViewBackend> make_terminal_view() { return std::make_unique<TerminalView>(); }

void terminal_view_reset_attributes() {
  mouse_reporting_off();
  if (!terminal_view_active.exchange(false)) return;
  const ssize_t ignored =
      ::write(STDOUT_FILENO, kResetAndShowCursor, sizeof kResetAndShowCursor - 1);
  (void)ignored;
}

}  // namespace platform
