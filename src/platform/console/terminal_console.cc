#include "platform/console/terminal_console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/console/escape_sequence.h"
#include "platform/os/descriptor_output.h"
#include "platform/os/exit_codes.h"
#include "platform/os/program_end.h"
#include "platform/os/signals.h"

namespace platform {
namespace {

// How long the rest of an escape sequence may take to arrive after its ESC; a lone ESC key is
// told from a cursor key by the silence after it.
constexpr int kEscapeWaitMs = 25;
// A blocking wait wakes up this often to keep the live view going.
constexpr int kWaitSliceMs = 50;
// A pipe is drained of at most this much when a break discards the waiting keys.
constexpr std::size_t kMaxDiscardedBytes = 1 << 20;

// The key test reads the clock about this often, and skips at most this many calls between
// two readings (at a fast pixel each, a few microseconds; a sudden slow-down costs at most the
// stride in pixels before the clock is read again: with pixels ten times slower, as where the
// fast engine hands points to the literal one, about a millisecond).
constexpr std::chrono::microseconds kClockReadInterval{100};
constexpr unsigned kMaxClockStride = 64;

constexpr unsigned char kEscape = 27;
constexpr unsigned char kCtrlC = 3;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
constexpr std::string_view kInputEndedMessage = "lyapunov: standard input ended\n";

}  // namespace

TerminalConsole::TerminalConsole(int input_fd, int output_fd)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      input_is_terminal_(isatty(input_fd) == 1),
      output_is_terminal_(isatty(output_fd) == 1),
      raw_mode_(input_fd) {}

void TerminalConsole::start() {
  if (started_) return;
  started_ = true;
  prepare_wake_up_pipe();
  if (input_is_terminal_) raw_mode_.enter();
}

void TerminalConsole::handle_break() {
  if (!break_pending()) return;
  discard_waiting_input();
  act_on_pending_break(*this);
}

void TerminalConsole::discard_waiting_input() {
  codes_.clear();
  bytes_.clear();
  if (input_is_terminal_) {
    tcflush(input_fd_, TCIFLUSH);
    return;
  }
  std::size_t discarded = 0;
  while (discarded < kMaxDiscardedBytes && !input_ended_ && read_available(0)) {
    discarded += bytes_.size();
    bytes_.clear();
  }
}

bool TerminalConsole::read_available(int timeout_ms) {
  raw_mode_.take_back_after_continue();
  struct pollfd fds[2] = {{input_fd_, POLLIN, 0}, {wake_up_fd(), POLLIN, 0}};
  const nfds_t count = (timeout_ms != 0 && fds[1].fd >= 0) ? 2 : 1;
  if (poll(fds, count, timeout_ms) <= 0) return false;
  if (count == 2 && (fds[1].revents & POLLIN) != 0) drain_wake_ups();
  if ((fds[0].revents & POLLNVAL) != 0) {
    input_ended_ = true;  // no input at all: it has ended before it began
    return false;
  }
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return false;

  unsigned char buffer[256];
  const ssize_t got = ::read(input_fd_, buffer, sizeof buffer);
  if (got > 0) {
    bytes_.insert(bytes_.end(), buffer, buffer + got);
    return true;
  }
  // 0 is the end of a pipe or file; a terminal whose other side has gone reports EIO.
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) input_ended_ = true;
  return false;
}

void TerminalConsole::decode() {
  while (!bytes_.empty()) {
    const unsigned char byte = bytes_.front();
    if (!input_is_terminal_) {
      bytes_.pop_front();
      if (skip_line_feed_) {
        skip_line_feed_ = false;
        if (byte == '\n') continue;
      }
      if (byte == '\r') skip_line_feed_ = true;
      codes_.push_back(byte);
      continue;
    }
    if (byte == kEscape) {
      decode_escape();
      continue;
    }
    bytes_.pop_front();
    if (byte == kCtrlC) {
      record_break();
      continue;
    }
    codes_.push_back(byte);
  }
}

void TerminalConsole::decode_escape() {
  EscapeSequence sequence = read_escape_sequence(bytes_);
  while (sequence.kind == EscapeSequence::Kind::kIncomplete && read_available(kEscapeWaitMs)) {
    sequence = read_escape_sequence(bytes_);
  }
  if (sequence.kind == EscapeSequence::Kind::kIncomplete ||
      sequence.kind == EscapeSequence::Kind::kLoneEscape) {
    bytes_.pop_front();  // the ESC key alone; what follows is decoded on its own
    codes_.push_back(kEscape);
    return;
  }
  // Taken before the view is handed a report: whatever it does, it finds them gone.
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(sequence.length));
  if (sequence.kind == EscapeSequence::Kind::kMouseReport) {
    // A mouse report is no key: it goes to the view, or nowhere.
    if (sequence.mouse && view_input_ != nullptr) view_input_->terminal_mouse(*sequence.mouse);
  } else if (sequence.scan_code == 0) {
    codes_.push_back(kEscape);  // a key all the same, though not one the PC keyboard names
  } else {
    codes_.push_back(0);
    codes_.push_back(sequence.scan_code);
  }
}

unsigned char TerminalConsole::next_code(KeySources sources) {
  const bool every_source = sources == KeySources::kEvery;
  for (;;) {
    // A break goes before the keys that were waiting when it came: they are discarded.
    handle_break();
    if (!codes_.empty()) {
      const unsigned char code = codes_.front();
      codes_.pop_front();
      return code;
    }
    if (every_source) {
      // A stop request is a key that no keyboard sent; it has no code of its own.
      if (take_stop_key()) return 0;
      if (view_input_ != nullptr && view_input_->key_waiting()) return view_input_->read_key();
    }
    if (input_ended_) input_ended();
    read_available(kWaitSliceMs);
    decode();
    if (every_source && view_input_ != nullptr) view_input_->poll();
  }
}

void TerminalConsole::input_ended() {
  emit("\n");
  write_all_or_drop(STDERR_FILENO, kInputEndedMessage);
  end_program(kExitInputEnded);
}

void TerminalConsole::emit(std::string_view text) { write_all_or_drop(output_fd_, text); }

void TerminalConsole::clear_screen() {
  start();
  handle_break();
  // Control sequences would only litter a file or pipe.
  if (output_is_terminal_) emit(kClearScreen);
}

void TerminalConsole::write(std::string_view text) {
  start();
  handle_break();
  emit(text);
}

void TerminalConsole::bell() {
  start();
  handle_break();
  if (output_is_terminal_) emit("\a");
}

std::string TerminalConsole::read_line() {
  start();
  handle_break();
  return input_is_terminal_ ? read_terminal_line() : read_piped_line();
}

std::string TerminalConsole::read_terminal_line() {
  std::string line;
  for (;;) {
    const unsigned char code = next_code(KeySources::kTerminal);
    if (code == '\r' || code == '\n') {
      emit("\n");
      return line;
    }
    if (code == kBackspace || code == kDelete) {
      if (!line.empty()) {
        line.pop_back();
        emit("\b \b");
      }
      continue;
    }
    if (code == 0) {
      next_code(KeySources::kTerminal);  // a cursor or function key's scan code: no character
      continue;
    }
    if (code < ' ') continue;
    if (line.size() >= kMaxInputLineChars) {
      bell();
      continue;
    }
    const char character = static_cast<char>(code);
    line += character;
    emit(std::string_view(&character, 1));
  }
}

std::string TerminalConsole::read_piped_line() {
  std::string line;
  bool took_any = false;
  for (;;) {
    if (codes_.empty()) {
      handle_break();
      if (input_ended_) {
        if (!took_any) input_ended();
        break;  // a last line without its line end
      }
      read_available(kWaitSliceMs);
      decode();
      continue;
    }
    const unsigned char code = codes_.front();
    codes_.pop_front();
    took_any = true;
    if (code == '\r' || code == '\n') break;
    if (line.size() < kMaxInputLineChars) line += static_cast<char>(code);
  }
  // Echoed, so that the output reads as the screen would.
  emit(line);
  emit("\n");
  return line;
}

bool TerminalConsole::key_pressed() {
  // Between clock reads no new code can arrive (codes are decoded only here and in the reads);
  // a break or a stop request is seen at the next clock read, a few calls and well under a
  // millisecond later. The scan's key_test skips those calls altogether.
  if (++calls_since_clock_ < clock_stride_) return !codes_.empty();
  calls_since_clock_ = 0;
  start();
  if (!codes_.empty() || break_pending() || stop_key_waiting()) return true;
  const auto now = std::chrono::steady_clock::now();
  const auto since_clock = now - last_clock_read_;
  last_clock_read_ = now;
  if (since_clock < kClockReadInterval / 2 && clock_stride_ < kMaxClockStride) {
    clock_stride_ *= 2;
  } else if (since_clock > kClockReadInterval * 2) {
    clock_stride_ = 1;  // the calls have slowed down: read the clock at every one again
  }
  if (now - last_poll_ >= kKeyPollInterval) {
    last_poll_ = now;
    if (view_input_ != nullptr) {
      view_input_->poll();
      if (view_input_->key_waiting()) return true;
    }
    if (!input_ended_ && read_available(0)) decode();
    if (!codes_.empty() || break_pending()) return true;
  }
  // No key until the next clock read: the tests before it need not call here at all.
  tests_without_key_ = clock_stride_ - 1;
  calls_since_clock_ = clock_stride_ - 1;
  return false;
}

bool TerminalConsole::look_for_key_now() {
  // The clock, the input and the view at this call and the next: the scan's key test right
  // after must see a stop request too.
  clock_stride_ = 1;
  calls_since_clock_ = 0;
  last_poll_ = {};
  return key_pressed();
}

unsigned char TerminalConsole::read_key() {
  start();
  return next_code(KeySources::kEvery);
}

void TerminalConsole::discard_line_end_after_key(int wait_ms) {
  start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (codes_.empty()) {
    handle_break();
    if (input_ended_) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    read_available(static_cast<int>(std::min<long>(left.count(), kWaitSliceMs)));
    decode();
  }
  const unsigned char code = codes_.front();
  if (code != '\r' && code != '\n') return;
  codes_.pop_front();
  // From a pipe, decoding already made CR LF one CR; a terminal sends LF after CR only when the
  // two arrive together (a paste).
  if (code == '\r' && input_is_terminal_) {
    if (codes_.empty() && read_available(0)) decode();
    if (!codes_.empty() && codes_.front() == '\n') codes_.pop_front();
  }
}

void TerminalConsole::switch_to_bios_output() {
  // The screen now shows the picture; text such as the bell still goes to standard output.
  // From here on the scan is near, and SIGTERM or SIGHUP stop it so that the job is saved.
  accept_stop_requests();
}

TerminalConsole& real_console() {
  // The process's one console on its one terminal. Never destroyed: the program-end hooks may
  // still use it while static objects go away.
  static TerminalConsole* const console = new TerminalConsole(STDIN_FILENO, STDOUT_FILENO);
  return *console;
}

void console_start_up() { install_signal_handlers(); }

}  // namespace platform
