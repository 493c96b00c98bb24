// The console: what the program shows the user and the keys it reads.
// Line ends in text written here are "\n"; the terminal implementation turns them into CR LF.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct TerminalMouse;

// Input that reaches the program elsewhere than on the console's own: the live view's window.
// The console's key test and key read look at it too, and hand it the terminal's mouse reports.
class ViewInput {
 public:
  virtual ~ViewInput() = default;
  // Cheap when nothing is due: presents a frame when one is due and collects the view's input.
  virtual void poll() = 0;
  // Keys pressed in the view (closing a window counts as a key).
  virtual bool key_waiting() = 0;
  virtual unsigned char read_key() = 0;
  // A mouse report the console read from the terminal.
  virtual void terminal_mouse(const TerminalMouse& mouse) = 0;
};

// Longest line the console's line input accepts; further keys are refused.
inline constexpr std::size_t kMaxInputLineChars = 126;
// How long a line end typed behind the key that answers a question may take to come.
inline constexpr int kLineEndAfterKeyWaitMs = 500;

class Console {
 public:
  virtual ~Console() = default;

  // Clears the screen; the cursor goes to the top-left corner.
  virtual void clear_screen() = 0;
  // Text output. A pending Ctrl-Break is acted on first.
  virtual void write(std::string_view text) = 0;
  // The bell (character 7), as output: a pending Ctrl-Break is acted on first. A console whose
  // output is not a terminal leaves the byte out, since in a pipe or a file nobody hears it.
  virtual void bell() { write("\a"); }
  // Line input with echo and Backspace, at most kMaxInputLineChars characters. Enter ends the
  // line and moves to the start of the next line; the line end is not part of the result.
  virtual std::string read_line() = 0;
  // Key test: is a key waiting? Cheap enough to call after every pixel.
  virtual bool key_pressed() = 0;
  // The key test of the scan, after every pixel: the same answer as key_pressed, but where the
  // console has said that its next few tests cannot find a key (it looks at the keyboard only
  // every so often), they cost no call at all.
  bool key_test() {
    if (tests_without_key_ > 0) {
      --tests_without_key_;
      return false;
    }
    return key_pressed();
  }
  // For a scan that has waited a while for its next pixel: whether a key is waiting, looked for
  // at once. It takes nothing, and is not one of the scan's key tests: the key test after the
  // pixel sees what this saw.
  bool key_waiting_now() {
    tests_without_key_ = 0;
    return look_for_key_now();
  }
  // Key read without echo: the next code from the keyboard buffer (a function key delivers
  // two codes, 0 and then its scan code). A pending Ctrl-Break is acted on first.
  virtual unsigned char read_key() = 0;
  // Called after the key that answers a question: a line end right behind it (CR, LF or CR LF,
  // already waiting or arriving within wait_ms) is taken with it, so that "y" and Enter is one
  // answer and the Enter reaches neither the scan nor the next prompt. Any other key stays.
  virtual void discard_line_end_after_key(int wait_ms) = 0;
  // From here on the screen shows the graphics mode; text goes through the video BIOS.
  virtual void switch_to_bios_output() = 0;
  // Whether the keys come from a terminal, typed by someone, rather than from a pipe or a file.
  virtual bool input_is_terminal() const { return false; }
  // The view whose input the console looks at too (nullptr: none). Set by the view that opens.
  void set_view_input(ViewInput* input) { view_input_ = input; }

 protected:
  // Set by key_pressed when it knows that the next this many key tests will find no key.
  unsigned tests_without_key_ = 0;
  // key_waiting_now's look: key_pressed, unless that may answer from what it saw earlier.
  virtual bool look_for_key_now() { return key_pressed(); }
  ViewInput* view_input_ = nullptr;
};

// The console in use: the real one unless a test has put another in its place.
Console& console();
// Puts a console in place (nullptr brings back the real one). Used by tests.
void set_console(Console* replacement);

// Ctrl-Break (recorded in signals.h) is acted on at the next console output or key read: waiting
// keys are discarded, "^C" and a line end are written, and the program ends with 255. Called by
// console implementations at output and key read; does not return when a break is pending.
void act_on_pending_break(Console& console);

}  // namespace platform
