// A software video card with VBE 1.x services for mode 112h, configured by LYAPUNOV_VBE.
// The display code reaches it only through VideoBios; the live view reads its memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "platform/card/card_settings.h"
#include "platform/card/video_bios.h"

namespace platform {

// Where the card shows its window and its window function.
inline constexpr std::uint16_t kCardWindowSegment = 0xA000;
inline constexpr FarPointer kCardWindowFunction{0x1234, 0xC000};
// The card's ROM, which holds the OEM string and the mode list named by the VbeInfoBlock.
inline constexpr std::uint16_t kCardRomSegment = 0xC000;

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
  DirectWindow direct_window(std::uint16_t segment) override;

  // For the live view: the display memory as the card holds it, and the mode's geometry.
  const std::uint8_t* memory() const { return memory_.data(); }
  std::size_t memory_bytes() const { return memory_.size(); }
  std::uint16_t bytes_per_line() const { return settings_.bytes_per_line; }
  // Counts every byte written to display memory, so a view can tell whether to redraw.
  std::uint64_t write_count() const { return write_count_; }

  // For the tests only: whether the mode is set, the position of window 0 (A) or 1 (B) in
  // granularity units, and how the window was moved.
  bool mode_set() const { return mode_set_; }
  std::uint16_t window_position(std::uint8_t window) const { return window_position_[window & 1]; }
  std::uint64_t switches_by_far_call() const { return switches_by_far_call_; }
  std::uint64_t switches_by_interrupt() const { return switches_by_interrupt_; }

 private:
  bool mode_112h_usable() const;
  bool window_exists(std::uint8_t window) const;
  void controller_information(BiosRegisters& registers) const;
  void mode_information(BiosRegisters& registers) const;
  void set_mode(BiosRegisters& registers);
  // 4F05h: BH = 0 sets window BL to position DX, BH = 1 returns it in DX.
  void window_control(BiosRegisters& registers);
  // The display-memory byte at window offset `offset`, or null when segment is not the window's
  // or the byte lies past the window or past the end of memory.
  std::uint8_t* window_byte(std::uint16_t segment, std::uint32_t offset);

  // Display memory, taken zeroed from the system so that its pages cost nothing until they are
  // used; a mode set clears it only when something was written since it was last clear.
  class DisplayMemory {
   public:
    explicit DisplayMemory(std::size_t bytes)
        : bytes_(static_cast<std::uint8_t*>(std::calloc(bytes, 1))), size_(bytes) {
      if (!bytes_) throw std::bad_alloc();
    }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    void mark_written() { clear_ = false; }
    void clear();

   private:
    struct Free {
      void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> bytes_;
    std::size_t size_;
    bool clear_ = true;
  };

  CardSettings settings_;
  DisplayMemory memory_;
  std::array<std::uint8_t, 0x200> rom_{};
  bool mode_set_ = false;
  std::array<std::uint16_t, 2> window_position_{};  // in granularity units
  std::uint64_t write_count_ = 0;
  std::uint64_t switches_by_far_call_ = 0;
  std::uint64_t switches_by_interrupt_ = 0;
};

// The settings the program's card is made with, given at start-up before its first use.
void configure_emulated_card(const CardSettings& settings);
// The program's card, made on first use with the configured settings (the defaults when none
// were given). video_bios() returns it unless replaced.
EmulatedCard& emulated_card();

}  // namespace platform
