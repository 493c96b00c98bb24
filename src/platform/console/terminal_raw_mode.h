// Raw mode on the terminal the console reads: no canonical input, no echo, no signal keys
// (Ctrl-C arrives as byte 3). One terminal at a time is in raw mode; the mode it replaced is put
// back at the program's end, whichever way it ends, and for a suspend, and the input not read by
// then is discarded, so that no key typed for the program reaches the shell.
#pragma once

#include <termios.h>

namespace platform {

class TerminalRawMode {
 public:
  explicit TerminalRawMode(int fd) : fd_(fd) {}
  // Puts the mode back when this terminal is still the one in raw mode.
  ~TerminalRawMode();
  TerminalRawMode(const TerminalRawMode&) = delete;
  TerminalRawMode& operator=(const TerminalRawMode&) = delete;

  // Enters raw mode, after putting back the mode of any other terminal in raw mode. A terminal
  // whose mode cannot be read or set stays as it is.
  void enter();
  // After a continue, raw mode again, once the program is in the foreground of its terminal.
  void take_back_after_continue();

 private:
  int fd_;
  bool active_ = false;
  struct termios raw_settings_ {};
  unsigned seen_continues_ = 0;
};

// Discards the input not read and puts back the terminal mode that raw mode replaced;
// async-signal-safe, registered with at_program_end at the first entry into raw mode.
void restore_terminal();
// The same for a suspend: the console takes raw mode back after the continue.
void suspend_raw_mode();

}  // namespace platform
