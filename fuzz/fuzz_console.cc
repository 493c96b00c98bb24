/*
 * Feeds the fuzz bytes to lines and single keys through one shared read position, so each read
 * continues where the last stopped. At the end, lines are answered from the latest written text
 * and keys with "y".
 */
#include "fuzz_console.h"

#include "support/line_after_script.h"

namespace fuzzing {

FuzzConsole::FuzzConsole(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
  platform::set_console(this);
}

// Clears the console rather than restoring an earlier one, so lifetimes must not overlap.
FuzzConsole::~FuzzConsole() { platform::set_console(nullptr); }

std::string FuzzConsole::read_line() {
  if (position_ >= size_) {
    ++lines_after_input_;
    return std::string(testing_support::line_after_script(latest_write_));
  }
  std::string line;
  while (position_ < size_) {
    const std::uint8_t byte = data_[position_++];
    if (byte == '\r') {
      if (position_ < size_ && data_[position_] == '\n') ++position_;
      break;
    }
    if (byte == '\n') break;
    // Characters past the limit are consumed but dropped, so they don't spill into the next line.
    if (line.size() < platform::kMaxInputLineChars) line += static_cast<char>(byte);
  }
  return line;
}

unsigned char FuzzConsole::read_key() {
  if (position_ >= size_) return 'y';
  return data_[position_++];
}

void FuzzConsole::discard_line_end_after_key(int) {
  if (position_ >= size_) return;
  const std::uint8_t first = data_[position_];
  if (first != '\r' && first != '\n') return;
  ++position_;
  if (first == '\r' && position_ < size_ && data_[position_] == '\n') ++position_;
}

}  // namespace fuzzing
