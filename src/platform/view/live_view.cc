/*
 * Connects the emulated card's memory, a window or terminal backend, and the console's input.
 * open() makes the backend and registers with the console, whose key test then calls poll();
 * poll() gathers input and presents a frame when one is due. The title, the frame shaper and the
 * readout may be set before or after open(), since their values are kept here. For a finished
 * picture hold_picture() comes first, as it makes the copy, then keep_until_dismissed(), which
 * runs its own loop until something ends the wait.
 */
#include "platform/view/live_view.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/card/emulated_card.h"
#include "platform/os/program_end.h"
#include "platform/os/signals.h"
#include "platform/view/live_view_backend.h"
#include "record/picture_size.h"

namespace platform {
namespace {

// Runs on every way out, also from signal handlers: only the terminal's attributes are put back.
void reset_terminal_at_end() { terminal_view_reset_attributes(); }

}  // namespace

// An empty part is left out together with its dash: job "A" and no status give "lyapunov - A".
std::string live_view_title(std::string_view job, std::string_view status) {
  // Plain ASCII: window systems take any other title character only in a UTF-8 locale.
  constexpr std::string_view kDash = " - ";
  std::string text = "lyapunov";
  if (!job.empty()) text.append(kDash).append(job);
  if (!status.empty()) text.append(kDash).append(status);
  return text;
}

LiveView::LiveView(ViewChoice choice) : choice_(choice), title_(live_view_title({}, {})) {}

LiveView::~LiveView() { close(); }

std::optional<std::string> LiveView::open() {
  if (backend_ != nullptr) return std::nullopt;
  using Kind = ViewChoice::Kind;
  std::optional<std::string> notice;
  if (choice_.kind == Kind::kWindow) {
    std::string error;
    backend_ = make_window_view(error);
    if (backend_ == nullptr) {
      if (choice_.window_asked_for) {
        notice = "cannot open a window (" + error + "); going on without one";
      } else if (terminal_view_possible()) {
        // The stored kind is changed, not just a local one, because on_terminal() answers from it.
        choice_.kind = Kind::kTerminal;
      }
    }
  }
  if (choice_.kind == Kind::kTerminal) backend_ = make_terminal_view();
  if (backend_ == nullptr) return notice;
  // The hook list keeps each hook once it is added: the first view to open adds it.
  static const bool end_hook_added = (at_program_end(reset_terminal_at_end), true);
  (void)end_hook_added;
  backend_->set_frame_shaper(frame_shaper_);
  backend_->set_point_readout(point_readout_);
  console().set_view_input(this);
  frame_interval_ = backend_->frame_interval();
  frame_shown_ = false;
  title_changed_ = true;
  present_frame();
  next_frame_due_ = Clock::now() + frame_interval_;
  return std::nullopt;
}

// The order matters: the last frame may come from the held copy, so that is dropped last, and the
// console lets go of this view before the backend is destroyed. A second call does nothing, so the
// destructor may follow an explicit close.
void LiveView::close() {
  if (backend_ == nullptr) return;
  backend_->close(frame_image(), title_);
  console().set_view_input(nullptr);
  backend_.reset();
  held_picture_.reset();
}

// The picture the view shows: the copy held for the save, or else the display memory.
FrameImage LiveView::frame_image() const {
  const EmulatedCard& card = emulated_card();
  FrameImage image;
  image.memory = held_picture_ ? held_picture_->data() : card.memory();
  image.memory_bytes = held_picture_ ? held_picture_->size() : card.memory_bytes();
  image.bytes_per_line = card.bytes_per_line();
  return image;
}

// While a copy is held, writes to the card do not count as a change. The count is read before
// presenting, so a write made meanwhile is seen at the next frame.
void LiveView::present_frame() {
  const std::uint64_t write_count = emulated_card().write_count();
  const bool picture_changed =
      !frame_shown_ || (!held_picture_ && write_count != shown_write_count_);
  backend_->present(frame_image(), picture_changed, title_, title_changed_);
  frame_shown_ = true;
  shown_write_count_ = write_count;
  title_changed_ = false;
}

void LiveView::poll() {
  if (backend_ == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (now < next_frame_due_) return;
  // Counted from now, not from the missed time, so a late call is not followed by a burst of
  // frames.
  next_frame_due_ = now + frame_interval_;
  // During the wait the backend's input belongs to wait_for_dismissal().
  if (!waiting_) backend_->collect_input(window_keys_, pointer_requests_);
  present_frame();
}

unsigned char LiveView::read_key() {
  if (window_keys_.empty()) return 0;
  const unsigned char key = window_keys_.front();
  window_keys_.pop_front();
  return key;
}

void LiveView::terminal_mouse(const TerminalMouse& mouse) {
  if (backend_ == nullptr) return;
  // Requests may be queued at any time, but a click counts only while a finished picture waits.
  if (backend_->terminal_mouse(mouse, pointer_requests_) ==
          LiveViewBackend::PointerOutcome::kClick &&
      waiting_)
    clicked_ = true;
}

void LiveView::set_frame_shaper(FrameShaper shaper) {
  frame_shaper_ = shaper;
  if (backend_ != nullptr) backend_->set_frame_shaper(shaper);
  // Without a shaper no request is to be taken, so those still queued are dropped.
  if (shaper == nullptr) pointer_requests_.clear();
}

std::optional<PointerRequest> LiveView::take_pointer_request() {
  if (pointer_requests_.empty()) return std::nullopt;
  const PointerRequest request = pointer_requests_.front();
  pointer_requests_.pop_front();
  return request;
}

void LiveView::set_point_readout(PointReadout readout) {
  point_readout_ = std::move(readout);
  if (backend_ != nullptr) backend_->set_point_readout(point_readout_);
}

void LiveView::update_title() {
  std::string new_title = live_view_title(job_name_, status_text_);
  if (new_title == title_) return;
  title_ = std::move(new_title);
  title_changed_ = true;
}

void LiveView::set_job_name(std::string_view name) {
  job_name_ = name;
  update_title();
}

void LiveView::set_status(std::string_view text) {
  status_text_ = text;
  update_title();
}

void LiveView::hold_picture(PictureState state) {
  if (backend_ == nullptr) return;
  held_state_ = state;
  const EmulatedCard& card = emulated_card();
  const std::size_t bytes =
      std::min(card.memory_bytes(), std::size_t{card.bytes_per_line()} * kPictureHeight);
  held_picture_.emplace(card.memory(), card.memory() + bytes);
  // With a copy held, the write count no longer triggers a redraw; this makes the next frame show
  // the copy.
  frame_shown_ = false;
}

void LiveView::keep_until_dismissed(std::string_view status) {
  if (backend_ == nullptr || !backend_->keeps_finished_picture()) return;
  Console& keys = console();
  const bool keys_from_terminal = keys.input_is_terminal();
  if (on_terminal() && (held_state_ != PictureState::kComplete || !keys_from_terminal)) return;
  set_status(status);
  // Short waits, so that a stop signal or Ctrl-C, which no window event announces, is seen soon.
  constexpr auto kLongestWait = std::chrono::milliseconds(20);
  // Keys gathered earlier are dropped so they cannot end the wait; a pointer request already
  // queued stays and ends it at once.
  window_keys_.clear();
  waiting_ = true;
  clicked_ = false;
  present_frame();
  while (!stop_request_untaken() && !break_pending() && pointer_requests_.empty() && !clicked_) {
    if (keys_from_terminal && terminal_key_ends_wait(keys)) break;
    if (backend_->wait_for_dismissal(kLongestWait, pointer_requests_)) break;
    present_frame();
  }
  waiting_ = false;
}

// Looks at the terminal, whose mouse reports reach the view on the way: Backspace asks for the
// view this one came from, any other key ends the wait. Ctrl-C, a break, is left to the wait.
bool LiveView::terminal_key_ends_wait(Console& keys) {
  if (!keys.key_waiting_now() || break_pending() || stop_key_waiting()) return false;
  constexpr unsigned char kBackspace = 8, kDelete = 127;
  const unsigned char key = keys.read_key();
  if (key == 0 && keys.key_pressed()) keys.read_key();  // a cursor or function key's scan code
  // Without a frame shaper Backspace merely ends the wait, like any other key.
  if ((key == kBackspace || key == kDelete) && frame_shaper_ != nullptr)
    pointer_requests_.push_back({PointerRequest::Kind::kBack, {}});
  return true;
}

void LiveView::release_picture() {
  if (!held_picture_) return;
  held_picture_.reset();
  // The picture on the screen is still the copy, so the display memory counts as new even if
  // nothing was written since.
  frame_shown_ = false;
}

// The kind alone is not enough: it may be terminal before open() or after close().
bool LiveView::on_terminal() const {
  return backend_ != nullptr && choice_.kind == ViewChoice::Kind::kTerminal;
}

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

// Only a terminal gets the escape sequences; redirected output stays free of them.
void live_view_clear_leftover() {
  if (isatty(STDOUT_FILENO) != 1) return;
  std::fflush(stdout);
  constexpr char kClearAndHome[] = "\x1b[0m\x1b[2J\x1b[H";
  const ssize_t ignored = ::write(STDOUT_FILENO, kClearAndHome, sizeof kClearAndHome - 1);
  (void)ignored;
}

}  // namespace platform
