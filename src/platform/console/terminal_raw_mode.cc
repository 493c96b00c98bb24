#include "platform/console/terminal_raw_mode.h"

#include <signal.h>
#include <unistd.h>

#include "platform/os/program_end.h"
#include "platform/os/signals.h"

namespace platform {
namespace {

// The terminal in raw mode and the mode to put back. File-scope because the restore runs from
// signal handlers and program-end hooks, plain functions that can reach nothing else.
volatile sig_atomic_t raw_terminal_fd = -1;
struct termios mode_before_raw {};

void register_restore_hooks() {
  // Once a process: the hooks serve whichever terminal is in raw mode at the time.
  static const bool registered = [] {
    at_program_end(restore_terminal);
    at_suspend(suspend_raw_mode);
    return true;
  }();
  static_cast<void>(registered);
}

// Keys typed that the program did not read are dropped with raw mode: given back, the terminal
// would hand them to the shell as the start of its next command line.
void give_back(int fd) {
  tcflush(fd, TCIFLUSH);
  tcsetattr(fd, TCSANOW, &mode_before_raw);
}

}  // namespace

void restore_terminal() {
  const int fd = raw_terminal_fd;
  if (fd < 0) return;
  give_back(fd);
  raw_terminal_fd = -1;
}

void suspend_raw_mode() {
  const int fd = raw_terminal_fd;
  if (fd >= 0) give_back(fd);
}

TerminalRawMode::~TerminalRawMode() {
  if (active_ && raw_terminal_fd == fd_) restore_terminal();
}

void TerminalRawMode::enter() {
  struct termios before {};
  if (tcgetattr(fd_, &before) != 0) return;
  struct termios raw = before;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  // Output keeps its processing, so that a line end shows as CR LF whoever writes it.
  raw.c_oflag |= OPOST | ONLCR;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  restore_terminal();  // only one terminal is in raw mode at a time
  mode_before_raw = before;
  raw_terminal_fd = fd_;
  register_restore_hooks();
  seen_continues_ = continue_count();
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
    raw_terminal_fd = -1;
    return;
  }
  raw_settings_ = raw;
  active_ = true;
}

void TerminalRawMode::take_back_after_continue() {
  const unsigned continues = continue_count();
  if (!active_ || continues == seen_continues_ || raw_terminal_fd != fd_) return;
  // Continued in the background (`bg`), the program would only be stopped again by a change of
  // mode (SIGTTOU); it waits for the foreground. A terminal that is no controlling terminal of
  // ours has no foreground to wait for.
  const pid_t foreground = tcgetpgrp(fd_);
  if (foreground >= 0 && foreground != getpgrp()) return;
  seen_continues_ = continues;
  tcsetattr(fd_, TCSANOW, &raw_settings_);
}

}  // namespace platform
