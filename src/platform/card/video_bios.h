// The video BIOS as the display code sees it: interrupt 10h with registers, a far call of a
// BIOS routine, and byte access to display memory at segment:offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/card/vbe_numbers.h"

namespace platform {

struct FarPointer {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
  bool is_null() const { return offset == 0 && segment == 0; }
};

// Display memory that a window shows, for a caller that writes it directly while the window
// stays where it is, as a program in real mode writes the bytes at the window's segment.
struct DirectWindow {
  std::uint8_t* bytes = nullptr;  // the byte at the window's offset 0
  std::size_t size_bytes = 0;     // how many bytes from there lie in display memory; 0: none
  // The count of bytes written to display memory, which the caller advances by what it writes.
  std::uint64_t* write_count = nullptr;
};

struct BiosRegisters {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  // ES:DI: the buffer that 4F00h and 4F01h fill (256 bytes).
  std::uint8_t* es_di = nullptr;
};

class VideoBios {
 public:
  virtual ~VideoBios() = default;
  virtual void interrupt_10h(BiosRegisters& registers) = 0;
  virtual void far_call(FarPointer routine, BiosRegisters& registers) = 0;
  virtual std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) = 0;
  virtual void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) = 0;
  // Block copies within one window; offset + count never passes 10000h.
  virtual void read_block(std::uint16_t segment, std::uint16_t offset, std::uint8_t* out,
                          std::size_t count) = 0;
  virtual void write_block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* data,
                           std::size_t count) = 0;
  // The memory the window at `segment` shows now, valid until the window moves or the mode is
  // set; a BIOS whose display memory is reached only through the calls above offers none.
  virtual DirectWindow direct_window(std::uint16_t /*segment*/) { return {}; }
};

// The video BIOS in use: the emulated card unless a test has put another in its place.
VideoBios& video_bios();
void set_video_bios(VideoBios* replacement);

}  // namespace platform
