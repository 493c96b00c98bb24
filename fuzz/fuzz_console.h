// A console that types the fuzz input and, once it runs dry, a valid answer to every prompt,
// so that a dialogue fed any bytes always comes to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace fuzzing {

class FuzzConsole : public platform::Console {
 public:
  // Puts the console in place for the lifetime of this object.
  FuzzConsole(const std::uint8_t* data, std::size_t size);
  ~FuzzConsole() override;

  void clear_screen() override { ++clears_; }
  void write(std::string_view text) override {
    written_bytes_ += text.size();
    latest_write_ = text;
  }
  // Like redirected input: a line ends at CR, LF or CR LF and keeps its first 126 characters.
  // After the input: a line the latest prompt accepts (line_after_script).
  std::string read_line() override;
  bool key_pressed() override { return position_ < size_; }
  // One byte of the input; after the input: "y".
  unsigned char read_key() override;
  // A CR, LF or CR LF next in the input.
  void discard_line_end_after_key(int wait_ms) override;
  void switch_to_bios_output() override {}

  bool input_used_up() const { return position_ >= size_; }
  int clears() const { return clears_; }
  long lines_after_input() const { return lines_after_input_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  int clears_ = 0;
  std::size_t written_bytes_ = 0;
  std::string latest_write_;
  long lines_after_input_ = 0;
};

}  // namespace fuzzing
