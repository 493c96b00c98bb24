// A scripted console for tests: input bytes are queued up front or released after a number of
// key tests, and everything written is recorded. Code that reads past the end of the script
// fails the test, and gets the answers that end a dialogue (line_after_script for a line, "y"
// for a key) so that it comes back to the test.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace testing_support {

class FakeConsole : public platform::Console {
 public:
  // Puts the console in place for the lifetime of this object.
  FakeConsole();
  ~FakeConsole() override;

  // Queues bytes for read_line and read_key; "\n" or "\r" ends a line.
  void add_input(std::string_view bytes);
  // The bytes become available once key_pressed has been called `polls` more times.
  void press_keys_after_polls(long polls, std::string_view bytes);

  void clear_screen() override;
  void write(std::string_view text) override;
  std::string read_line() override;
  bool key_pressed() override;
  unsigned char read_key() override;
  // Takes a line end at the front of the queued input; keys released later are not waited for.
  void discard_line_end_after_key(int wait_ms) override;
  void switch_to_bios_output() override;

  // Everything written, with echoed lines; each clear_screen appends "\f".
  const std::string& output() const { return output_; }
  // The text written since the latest clear_screen.
  std::string screen() const;
  int clear_count() const { return clear_count_; }
  // Key tests count the scan's polls; the looks of key_waiting_now are counted apart, and
  // release no key.
  long key_tests() const { return key_tests_; }
  long looks_for_key() const { return looks_for_key_; }
  long keys_read() const { return keys_read_; }
  long line_ends_discarded() const { return line_ends_discarded_; }
  bool bios_output() const { return bios_output_; }
  std::size_t pending_input() const { return input_.size(); }
  // Whether anything read past the end of the script.
  bool script_exhausted() const { return reads_past_script_ > 0; }

 protected:
  bool look_for_key_now() override;

 private:
  void release_due_keys();
  void check_break();
  // Counts a read past the end of the script, which the first time fails the test.
  void note_read_past_script();

  std::deque<unsigned char> input_;
  std::string delayed_keys_;
  long polls_until_delayed_ = -1;
  std::string output_;
  int clear_count_ = 0;
  long key_tests_ = 0;
  long looks_for_key_ = 0;
  long keys_read_ = 0;
  long line_ends_discarded_ = 0;
  bool bios_output_ = false;
  long reads_past_script_ = 0;
};

}  // namespace testing_support
