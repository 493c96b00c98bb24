/*
 * One queue of input bytes serves both line reads and key reads, and one string records what is
 * written and echoed. Writing, reading and discarding a line end first look for a pending break,
 * which empties the queue, records ^C and ends the program. Delayed keys count down in key_pressed
 * alone. Once the queue is empty, the end of the recorded output decides which line is answered.
 */
#include "support/fake_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/os/exit_codes.h"
#include "platform/os/program_end.h"
#include "platform/os/signals.h"
#include "support/line_after_script.h"

namespace testing_support {
namespace {

// The confirmation after the script; the line is line_after_script's.
constexpr unsigned char kKeyAfterScript = 'y';
// Code that keeps reading after this many answers would never come back to the test.
constexpr long kMostReadsPastScript = 1000;

}  // namespace

FakeConsole::FakeConsole() { platform::set_console(this); }
FakeConsole::~FakeConsole() { platform::set_console(nullptr); }

void FakeConsole::add_input(std::string_view bytes) {
  input_.insert(input_.end(), bytes.begin(), bytes.end());
}

// A second call replaces keys that are still waiting. With polls at 0 the bytes join the queue at
// once.
void FakeConsole::press_keys_after_polls(long polls, std::string_view bytes) {
  delayed_keys_ = bytes;
  polls_until_delayed_ = polls;
  release_due_keys();
}

void FakeConsole::release_due_keys() {
  if (polls_until_delayed_ == 0) {
    add_input(delayed_keys_);
    delayed_keys_.clear();
    // Minus one means that nothing is scheduled, so the zero test above releases a set of keys
    // once.
    polls_until_delayed_ = -1;
  }
}

void FakeConsole::check_break() {
  if (!platform::break_pending()) return;
  input_.clear();
  output_ += "^C\n";
  platform::end_program(platform::kExitBreak);
}

void FakeConsole::note_read_past_script() {
  if (reads_past_script_++ == 0) {
    ADD_FAILURE() << "the code read past the end of the console's script; output so far:\n"
                  << output_;
  }
  // ADD_FAILURE only records the failure and lets the code run on. The count is already raised
  // here, so reads 1 to 1000 get an answer and read 1001 aborts.
  if (reads_past_script_ > kMostReadsPastScript) {
    std::fprintf(stderr, "the code keeps reading past the end of the console's script\n");
    std::abort();
  }
}

void FakeConsole::clear_screen() {
  output_ += '\f';
  ++clear_count_;
}

void FakeConsole::write(std::string_view text) {
  check_break();
  output_ += text;
}

std::string FakeConsole::read_line() {
  check_break();
  if (input_.empty()) {
    note_read_past_script();
    // The answer has to be chosen before the echo below, while the output still ends with the
    // prompt. It carries no line end; the loop stops when the queue is empty.
    const std::string_view answer = line_after_script(output_);
    input_.insert(input_.end(), answer.begin(), answer.end());
  }
  std::string line;
  while (!input_.empty()) {
    const unsigned char byte = input_.front();
    input_.pop_front();
    if (byte == '\r') {
      // A CR LF pair is one line end; otherwise "A\r\nB" would give an empty line between A and B.
      if (!input_.empty() && input_.front() == '\n') input_.pop_front();
      break;
    }
    if (byte == '\n') break;
    // Bytes over the limit are still taken from the queue, so they do not turn up in the next
    // line.
    if (line.size() < platform::kMaxInputLineChars) line += static_cast<char>(byte);
  }
  output_ += line;
  output_ += '\n';
  return line;
}

bool FakeConsole::key_pressed() {
  ++key_tests_;
  // With 2 polls set, the first call leaves 1 and the second releases the keys and already returns
  // true.
  if (polls_until_delayed_ > 0) {
    --polls_until_delayed_;
    release_due_keys();
  }
  // A pending break counts as a key, so a caller that goes on to read reaches check_break.
  return platform::break_pending() || !input_.empty();
}

bool FakeConsole::look_for_key_now() {
  ++looks_for_key_;
  return platform::break_pending() || !input_.empty();
}

unsigned char FakeConsole::read_key() {
  check_break();
  if (input_.empty()) {
    note_read_past_script();
    return kKeyAfterScript;
  }
  const unsigned char byte = input_.front();
  input_.pop_front();
  ++keys_read_;
  return byte;
}

void FakeConsole::discard_line_end_after_key(int) {
  check_break();
  if (input_.empty() || (input_.front() != '\r' && input_.front() != '\n')) return;
  const unsigned char first = input_.front();
  input_.pop_front();
  // Only CR followed by LF goes as a pair; after a lone LF, a CR stays queued.
  if (first == '\r' && !input_.empty() && input_.front() == '\n') input_.pop_front();
  ++line_ends_discarded_;
}

void FakeConsole::switch_to_bios_output() { bios_output_ = true; }

std::string FakeConsole::screen() const {
  const std::size_t clear = output_.rfind('\f');
  return clear == std::string::npos ? output_ : output_.substr(clear + 1);
}

}  // namespace testing_support
