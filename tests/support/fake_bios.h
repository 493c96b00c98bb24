// A video BIOS for tests that records every call in order and answers from a ModeInfoBlock the
// test can change. Its display memory follows the window positions set through 4F05h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/card/video_bios.h"

namespace testing_support {

class FakeBios : public platform::VideoBios {
 public:
  enum class Kind { kInterrupt, kFarCall, kReadByte, kWriteByte, kReadBlock, kWriteBlock };

  struct Event {
    Kind kind = Kind::kInterrupt;
    // Registers as they went in (interrupt and far call).
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    bool buffer_given = false;                  // ES:DI was not null
    std::array<std::uint8_t, 4> buffer_head{};  // the buffer's first bytes as they went in
    platform::FarPointer routine;
    // Memory access.
    std::uint16_t segment = 0, offset = 0;
    std::size_t count = 0;
    std::uint8_t value = 0;  // byte written or read
  };

  // A window switch as the display code issued it.
  struct Switch {
    bool by_far_call;
    std::uint8_t window;     // BL
    std::uint16_t position;  // DX
  };

  static constexpr platform::FarPointer kWindowFunction{0x5678, 0xC000};
  static constexpr std::uint16_t kSegmentA = 0xA000;
  static constexpr std::uint16_t kSegmentB = 0xB000;

  // Puts the BIOS in place for the lifetime of this object. The mode information describes a
  // usable mode 112h: window A (07h) at A000h, window B absent at B000h, granularity 64 KiB,
  // WinFuncPtr kWindowFunction, 1920 bytes per line.
  FakeBios();
  ~FakeBios() override;

  // Answers: without VBE every AH = 4Fh call leaves AX as it was.
  bool has_vbe = true;
  std::uint16_t controller_status = platform::kVbeSuccess;
  std::uint16_t mode_info_status = platform::kVbeSuccess;
  std::uint16_t set_mode_status = platform::kVbeSuccess;
  std::array<std::uint8_t, platform::kVbeInfoBlockBytes> mode_info{};
  void set_mode_info_byte(std::size_t offset, std::uint8_t value) { mode_info[offset] = value; }
  void set_mode_info_word(std::size_t offset, std::uint16_t value);
  void set_window_function(platform::FarPointer routine);

  // The display memory (2 MiB), by linear address.
  std::vector<std::uint8_t> memory;

  const std::vector<Event>& events() const { return events_; }
  void clear_events() { events_.clear(); }
  // AX of every interrupt 10h, in order.
  std::vector<std::uint16_t> interrupt_functions() const;
  // Every 4F05h set-position call, by interrupt or far call, in order.
  std::vector<Switch> switches() const;

  void interrupt_10h(platform::BiosRegisters& registers) override;
  void far_call(platform::FarPointer routine, platform::BiosRegisters& registers) override;
  std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) override;
  void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override;
  void read_block(std::uint16_t segment, std::uint16_t offset, std::uint8_t* out,
                  std::size_t count) override;
  void write_block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* data,
                   std::size_t count) override;

 private:
  std::uint16_t mode_info_word(std::size_t offset) const;
  void move_window(const platform::BiosRegisters& registers);
  // The linear address behind segment:offset, or false when no window lies at that segment.
  bool address_of(std::uint16_t segment, std::uint16_t offset, std::size_t& address) const;
  Event registers_event(Kind kind, const platform::BiosRegisters& registers) const;

  std::vector<Event> events_;
  std::array<std::uint16_t, 2> window_position_{};
};

}  // namespace testing_support
