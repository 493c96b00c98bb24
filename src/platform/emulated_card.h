// A software video card with VBE 1.x services for mode 112h, configured by LYAPUNOV_VBE.
// The display code reaches it only through VideoBios; the live view reads its memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video_bios.h"

namespace platform {

struct CardSettings {
  bool has_vbe = true;               // "none" clears it
  bool supports_mode_112h = true;    // "no112" clears it
  bool set_mode_fails = false;       // "setfail"
  std::uint16_t granularity_kib = 64;  // "granularity=4|16|64"
  bool writable_window_b = false;    // "window=B"
  bool window_function_null = false; // "winfunc=null"
  std::uint16_t bytes_per_line = 1920;  // "pitch=N", at least 1920
  std::uint32_t memory_kib = 4096;      // "memory=N"
};

// Parses a comma-separated LYAPUNOV_VBE value; on a malformed one returns false and sets error.
bool parse_card_settings(std::string_view text, CardSettings& settings, std::string& error);

class EmulatedCard : public VideoBios {
 public:
  explicit EmulatedCard(const CardSettings& settings);

  void interrupt_10h(BiosRegisters& registers) override;
  void far_call(FarPointer routine, BiosRegisters& registers) override;
  std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) override;
  void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override;
  void read_block(std::uint16_t segment, std::uint16_t offset, std::uint8_t* out,
                  std::size_t count) override;
  void write_block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* data,
                   std::size_t count) override;

  // For the live view: the display memory as the card holds it, and the mode's geometry.
  bool mode_set() const { return mode_set_; }
  const std::uint8_t* memory() const { return memory_.data(); }
  std::size_t memory_bytes() const { return memory_.size(); }
  std::uint16_t bytes_per_line() const { return settings_.bytes_per_line; }
  // Counts every byte written to display memory, so a view can tell whether to redraw.
  std::uint64_t write_count() const { return write_count_; }

 private:
  CardSettings settings_;
  std::vector<std::uint8_t> memory_;
  bool mode_set_ = false;
  std::uint32_t window_position_ = 0;  // in granularity units
  std::uint64_t write_count_ = 0;
};

// The program's card, made on first use from LYAPUNOV_VBE (a malformed setting ends the program
// with a message on standard error and exit code 1). video_bios() returns it unless replaced.
EmulatedCard& emulated_card();
// Checks LYAPUNOV_VBE at start-up, before anything is written.
void check_card_setting();

}  // namespace platform
