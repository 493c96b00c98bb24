// The terminal view proper: the painter writing to standard output, the cursor and the mouse
// reports switched for the view and back on every way out.
#include "platform/view/terminal_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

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

void mouse_reporting_off() {
  if (mouse_reporting.exchange(false)) write_now(kMouseReportingOff);
}

// A suspend leaves the picture, but gives the shell its cursor and colours, and its mouse.
void show_cursor_for_suspend() {
  if (!terminal_view_active.load()) return;
  mouse_reporting_off();
  write_now(kResetAndShowCursor);
}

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
    if (!picture_changed && !status_changed && !resized && !continued && drawn_) return;
    if (continued) {
      seen_continues_ = continues;
      painter_ = TerminalPainter();
      write_all(kHideCursor);
      mouse_reporting_on();
    }
    size_ = size;
    drawn_ = true;
    std::fflush(stdout);
    write_all(painter_.next_frame(image, size, status));
  }

  // The console reads the terminal, mouse reports included.
  void collect_input(std::deque<unsigned char>&, std::deque<PointerRequest>&) override {}

  // A left drag frames a view, taking in every pixel of the cells it starts and ends on; a
  // right click asks for a view around the middle pixel of its cell.
  void terminal_mouse(const TerminalMouse& mouse, std::deque<PointerRequest>& requests) override {
    const FrameShaper shaper = shaper_;
    PixelArea at;
    const bool dragging = drag_.active();
    if (!cell_pixels(painter_.layout(), kPictureWidth, kPictureHeight, mouse.column - 1,
                     mouse.row - 1, dragging, at.x, at.y)) {
      return;
    }
    if (mouse.button == 0 && mouse.pressed && !mouse.motion) {
      drag_.begin(at);
    } else if (mouse.motion) {
      drag_.move_to(at);
    } else if (!mouse.pressed && dragging) {
      drag_.move_to(at);
      if (const std::optional<PointerRequest> request = drag_.end(shaper, mouse.shift))
        requests.push_back(*request);
    } else if (mouse.button == 2 && mouse.pressed) {
      requests.push_back({PointerRequest::Kind::kZoomOut,
                          {(at.x.first + at.x.end - 1) / 2, (at.y.first + at.y.end - 1) / 2}});
    }
  }

  void close(const FrameImage& image, std::string_view status) override {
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
  void mouse_reporting_on() {
    // Reports are read from standard input: with another input they would be left for the shell.
    if (isatty(STDIN_FILENO) != 1) return;
    write_all(kMouseReportingOn);
    mouse_reporting = true;
  }

  TerminalPainter painter_;
  PointerDrag drag_;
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
