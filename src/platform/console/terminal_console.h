// The real console on a POSIX terminal or on redirected standard input.
//
// Terminal input: raw mode (no canonical input, no echo, no signal keys: Ctrl-C arrives as byte
// 3 and is Ctrl-Break), entered at first use and put back by a program-end hook. Cursor and
// function keys arrive as escape sequences and are delivered as two codes, 0 and the scan code;
// mouse reports (SGR form) are no keys and go to the live view.
// Pipe or file input: lines end at LF, CR LF or CR, a key is one byte, and the end of the input
// where the dialogue must read ends the program with exit code 255.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/terminal_raw_mode.h"

namespace platform {

class TerminalConsole : public Console {
 public:
  TerminalConsole(int input_fd, int output_fd);
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void clear_screen() override;
  void write(std::string_view text) override;
  void bell() override;
  std::string read_line() override;
  bool key_pressed() override;
  unsigned char read_key() override;
  void discard_line_end_after_key(int wait_ms) override;
  void switch_to_bios_output() override;

  bool input_is_terminal() const override { return input_is_terminal_; }

 protected:
  bool look_for_key_now() override;

 private:
  void start();
  void handle_break();
  void discard_waiting_input();
  // Reads the bytes standing at the input; waits up to timeout_ms for the first (-1: until a
  // byte, the end of the input or a signal). True when bytes were added.
  bool read_available(int timeout_ms);
  void decode();
  void decode_escape();
  // Where a key may come from: the terminal alone (line input), or also a stop request (as
  // code 0) and the view, which is kept going during the wait (a key read).
  enum class KeySources { kTerminal, kEvery };
  // The next key code, waiting for one; at the end of the input the program ends.
  unsigned char next_code(KeySources sources);
  std::string read_terminal_line();
  std::string read_piped_line();
  [[noreturn]] void input_ended();
  void emit(std::string_view text);

  int input_fd_;
  int output_fd_;
  bool input_is_terminal_;
  bool output_is_terminal_;
  bool started_ = false;
  TerminalRawMode raw_mode_;
  bool input_ended_ = false;
  // After a CR from a pipe, an LF right behind it belongs to the same line end.
  bool skip_line_feed_ = false;
  std::deque<unsigned char> bytes_;  // read, not yet decoded
  std::deque<unsigned char> codes_;  // key codes waiting
  std::chrono::steady_clock::time_point last_poll_{};
  // Even the clock costs as much as a fast pixel: it is read only every clock_stride_ key
  // tests, a stride that follows the pace of the calls so that the clock is still read about
  // every tenth of a millisecond.
  std::chrono::steady_clock::time_point last_clock_read_{};
  unsigned calls_since_clock_ = 0;
  unsigned clock_stride_ = 1;
};

// The program's console on standard input and output.
TerminalConsole& real_console();

// At start: installs the signal handlers.
void console_start_up();

// A key test does a real poll of the input at most this often; between polls it only checks
// what is already known, so that it can be called after every pixel.
inline constexpr std::chrono::microseconds kKeyPollInterval{1000};

}  // namespace platform
