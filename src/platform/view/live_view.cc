#include "platform/view/live_view.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/card/emulated_card.h"
#include "platform/console/console.h"
#include "platform/os/program_end.h"
#include "platform/os/signals.h"
#include "platform/view/display_setting.h"
#include "platform/view/live_view_backend.h"
#include "record/picture_size.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

enum class ViewKind { kUndecided, kNone, kTerminal, kWindow };

ViewKind chosen_view = ViewKind::kUndecided;
bool window_asked_for = false;
std::unique_ptr<LiveViewBackend> view;
Clock::time_point next_frame_due;
Clock::duration frame_interval{};
bool frame_shown = false;
std::uint64_t shown_write_count = 0;
std::string job_name;
std::string status_text;
std::string title = live_view_title({}, {});
bool title_changed = true;
std::deque<unsigned char> window_keys;
std::deque<PointerRequest> pointer_requests;
FrameShaper frame_shaper = nullptr;
// The picture as it was before the save, once held.
std::optional<std::vector<std::uint8_t>> held_picture;
bool end_hook_registered = false;

bool display_server_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The view LYAPUNOV_DISPLAY asks for, or nothing with refusal set when it cannot be had.
std::optional<ViewKind> decide_view(std::string& refusal) {
  std::string error;
  const std::optional<DisplayChoice> choice =
      parse_display_setting(std::getenv("LYAPUNOV_DISPLAY"), error);
  if (!choice) {
    refusal = error;
    return std::nullopt;
  }
  window_asked_for = *choice == DisplayChoice::kWindow;
  switch (*choice) {
    case DisplayChoice::kNone:
      return ViewKind::kNone;
    case DisplayChoice::kWindow:
      if (!window_view_built_in()) {
        refusal = "LYAPUNOV_DISPLAY=window: this program was built without window support";
      } else if (!display_server_named() && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        refusal = "LYAPUNOV_DISPLAY=window: no display to open a window on (DISPLAY is not set)";
      } else if (!window_system_start(error)) {
        refusal = "LYAPUNOV_DISPLAY=window: no display to open a window on (" + error + ")";
      } else {
        return ViewKind::kWindow;
      }
      return std::nullopt;
    case DisplayChoice::kTerminal:
      if (!terminal_view_possible()) {
        refusal = "LYAPUNOV_DISPLAY=terminal: standard output is not a terminal";
        return std::nullopt;
      }
      return ViewKind::kTerminal;
    case DisplayChoice::kAutomatic:
      // Only a display named in the environment is tried, so that no other video driver
      // takes over the screen unasked.
      if (window_view_built_in() && display_server_named() && window_system_start(error))
        return ViewKind::kWindow;
      if (terminal_view_possible()) return ViewKind::kTerminal;
      return ViewKind::kNone;
  }
  return ViewKind::kNone;
}

void update_title() {
  std::string new_title = live_view_title(job_name, status_text);
  if (new_title == title) return;
  title = std::move(new_title);
  title_changed = true;
}

// Runs on every way out, also from signal handlers: only the terminal's attributes are put back.
void reset_terminal_at_end() { terminal_view_reset_attributes(); }

FrameImage card_image() {
  const EmulatedCard& card = emulated_card();
  FrameImage image;
  image.memory = held_picture ? held_picture->data() : card.memory();
  image.memory_bytes = held_picture ? held_picture->size() : card.memory_bytes();
  image.bytes_per_line = card.bytes_per_line();
  return image;
}

// What the console's key test and key read look at in the view.
class LiveViewInput : public ViewInput {
 public:
  void poll() override { live_view_poll(); }
  bool key_waiting() override { return live_view_key_waiting(); }
  unsigned char read_key() override { return live_view_read_key(); }
  void terminal_mouse(const TerminalMouse& mouse) override { live_view_terminal_mouse(mouse); }
};
LiveViewInput view_input;

void present_frame() {
  const FrameImage image = card_image();
  const std::uint64_t write_count = emulated_card().write_count();
  const bool picture_changed = !frame_shown || (!held_picture && write_count != shown_write_count);
  view->present(image, picture_changed, title, title_changed);
  frame_shown = true;
  shown_write_count = write_count;
  title_changed = false;
}

}  // namespace

bool window_view_built_in() {
#ifdef LYAPUNOV_HAVE_SDL2
  return true;
#else
  return false;
#endif
}

#ifndef LYAPUNOV_HAVE_SDL2
bool window_system_start(std::string& reason) {
  reason = "built without window support";
  return false;
}
std::unique_ptr<LiveViewBackend> make_window_view(std::string& error) {
  error = "built without window support";
  return nullptr;
}
#endif

std::string live_view_title(std::string_view job, std::string_view status) {
  // Plain ASCII: window systems take any other title character only in a UTF-8 locale.
  constexpr std::string_view kDash = " - ";
  std::string text = "lyapunov";
  if (!job.empty()) text.append(kDash).append(job);
  if (!status.empty()) text.append(kDash).append(status);
  return text;
}

void live_view_forget_setting() {
  if (view == nullptr) chosen_view = ViewKind::kUndecided;
}

bool choose_live_view(std::string& refusal) {
  if (chosen_view != ViewKind::kUndecided) return true;
  const std::optional<ViewKind> kind = decide_view(refusal);
  if (!kind) return false;
  chosen_view = *kind;
  return true;
}

void live_view_open() {
  // Chosen at start-up; a view that was refused then is none.
  std::string refusal;
  if (!choose_live_view(refusal)) chosen_view = ViewKind::kNone;
  if (view != nullptr) return;
  if (chosen_view == ViewKind::kWindow) {
    std::string error;
    view = make_window_view(error);
    if (view == nullptr) {
      if (window_asked_for) {
        std::fprintf(stderr, "lyapunov: cannot open a window (%s); going on without one\n",
                     error.c_str());
      } else if (terminal_view_possible()) {
        chosen_view = ViewKind::kTerminal;
      }
    }
  }
  if (chosen_view == ViewKind::kTerminal) view = make_terminal_view();
  if (view == nullptr) return;
  if (!end_hook_registered) {
    at_program_end(reset_terminal_at_end);
    end_hook_registered = true;
  }
  console().set_view_input(&view_input);
  frame_interval = view->frame_interval();
  frame_shown = false;
  title_changed = true;
  present_frame();
  next_frame_due = Clock::now() + frame_interval;
}

void live_view_poll() {
  if (view == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (now < next_frame_due) return;
  next_frame_due = now + frame_interval;
  view->collect_input(window_keys, pointer_requests);
  present_frame();
}

void live_view_set_frame_shaper(FrameShaper shaper) {
  frame_shaper = shaper;
  if (shaper == nullptr) pointer_requests.clear();
}

FrameShaper live_view_frame_shaper() { return frame_shaper; }

bool live_view_pointer_request_waiting() { return !pointer_requests.empty(); }

std::optional<PointerRequest> live_view_take_pointer_request() {
  if (pointer_requests.empty()) return std::nullopt;
  const PointerRequest request = pointer_requests.front();
  pointer_requests.pop_front();
  return request;
}

void live_view_terminal_mouse(const TerminalMouse& mouse) {
  if (view != nullptr && frame_shaper != nullptr) view->terminal_mouse(mouse, pointer_requests);
}

bool live_view_on_terminal() { return view != nullptr && chosen_view == ViewKind::kTerminal; }

bool live_view_key_waiting() { return !window_keys.empty(); }

unsigned char live_view_read_key() {
  if (window_keys.empty()) return 0;
  const unsigned char key = window_keys.front();
  window_keys.pop_front();
  return key;
}

void live_view_set_job_name(std::string_view name) {
  job_name = name;
  update_title();
}

void live_view_set_status(std::string_view text) {
  status_text = text;
  update_title();
}

void live_view_hold_picture() {
  if (view == nullptr) return;
  const EmulatedCard& card = emulated_card();
  const std::size_t bytes =
      std::min(card.memory_bytes(), std::size_t{card.bytes_per_line()} * kPictureHeight);
  held_picture.emplace(card.memory(), card.memory() + bytes);
  frame_shown = false;
}

void live_view_keep_until_dismissed(std::string_view status) {
  if (view == nullptr || !view->keeps_finished_picture()) return;
  live_view_set_status(status);
  // Short waits, so that a stop signal or Ctrl-C, which no window event announces, is seen soon.
  constexpr auto kLongestWait = std::chrono::milliseconds(20);
  window_keys.clear();
  present_frame();
  while (!stop_request_untaken() && !break_pending() && pointer_requests.empty()) {
    if (view->wait_for_dismissal(kLongestWait, pointer_requests)) return;
    present_frame();
  }
}

void live_view_release_picture() {
  if (!held_picture) return;
  held_picture.reset();
  frame_shown = false;
}

const std::string& live_view_status() { return status_text; }

void live_view_close() {
  if (view == nullptr) return;
  view->close(card_image(), title);
  console().set_view_input(nullptr);
  view.reset();
  held_picture.reset();
}

void live_view_clear_leftover() {
  if (isatty(STDOUT_FILENO) != 1) return;
  std::fflush(stdout);
  constexpr char kClearAndHome[] = "\x1b[0m\x1b[2J\x1b[H";
  const ssize_t ignored = ::write(STDOUT_FILENO, kClearAndHome, sizeof kClearAndHome - 1);
  (void)ignored;
}

}  // namespace platform
