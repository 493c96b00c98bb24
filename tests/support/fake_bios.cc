/*
 * Simulates a VBE display adapter in memory, so that display code can run without hardware.
 * Interrupts, far calls and memory accesses each add an event to one common list, which keeps
 * their order relative to each other. Window calls store a position per window, and later memory
 * accesses combine it with the segments and granularity in mode_info to find their byte in the
 * display memory. A test that changes mode_info therefore changes both the answers given and where
 * the bytes land.
 */
#include "support/fake_bios.h"

#include <cstring>

namespace testing_support {

using namespace platform;  // the VBE numbers
namespace field = platform::mode_info_block;

FakeBios::FakeBios() : memory(std::size_t{2} << 20, 0) {
  set_mode_info_word(field::kModeAttributes, kVbeColourGraphicsMode | kVbeModeSupported);
  set_mode_info_byte(field::kWinAAttributes, kVbeWindowReadWrite);
  set_mode_info_byte(field::kWinBAttributes, 0);  // absent
  set_mode_info_word(field::kWinGranularity, 64);
  set_mode_info_word(field::kWinSize, kVbeWindowKib);
  set_mode_info_word(field::kWinASegment, kSegmentA);
  set_mode_info_word(field::kWinBSegment, kSegmentB);
  set_window_function(kWindowFunction);
  // 640 pixels of 3 bytes each give 1920, so lines follow each other without padding. A test that
  // changes the width or the depth has to set this as well.
  set_mode_info_word(field::kBytesPerScanLine, 1920);
  set_mode_info_word(field::kXResolution, 640);
  set_mode_info_word(field::kYResolution, 480);
  set_mode_info_byte(field::kBitsPerPixel, 24);
  set_mode_info_byte(field::kMemoryModel, kVbeDirectColour);
  // Installed last, when the mode information is complete.
  platform::set_video_bios(this);
}

// Clears the installed BIOS whichever object it is, so two of these must not overlap in lifetime:
// the end of one would take away the other.
FakeBios::~FakeBios() { platform::set_video_bios(nullptr); }

// Low byte first, as the block is laid out: 1920 is 0780h and is stored as 80h, 07h. The offset is
// not checked against the block's size.
void FakeBios::set_mode_info_word(std::size_t offset, std::uint16_t value) {
  mode_info[offset] = static_cast<std::uint8_t>(value & 0xFF);
  mode_info[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void FakeBios::set_window_function(platform::FarPointer routine) {
  set_mode_info_word(field::kWinFuncPtr, routine.offset);
  set_mode_info_word(field::kWinFuncPtr + 2, routine.segment);
}

std::uint16_t FakeBios::mode_info_word(std::size_t offset) const {
  return static_cast<std::uint16_t>(mode_info[offset] | (mode_info[offset + 1] << 8));
}

std::vector<std::uint16_t> FakeBios::interrupt_functions() const {
  std::vector<std::uint16_t> functions;
  for (const Event& event : events_) {
    if (event.kind == Kind::kInterrupt) functions.push_back(event.ax);
  }
  return functions;
}

std::vector<FakeBios::Switch> FakeBios::switches() const {
  std::vector<Switch> result;
  for (const Event& event : events_) {
    const bool call = event.kind == Kind::kFarCall;
    // Both ways of switching pass the same registers, BH for the subfunction and BL for the
    // window. The routine of a far call is not compared, so a switch sent to a wrong address is
    // listed here although far_call leaves the window where it was.
    if ((call || event.kind == Kind::kInterrupt) && event.ax == kVbeWindowControl &&
        (event.bx >> 8) == kVbeSetWindowPosition) {
      result.push_back({call, static_cast<std::uint8_t>(event.bx & 0xFF), event.dx});
    }
  }
  return result;
}

FakeBios::Event FakeBios::registers_event(Kind kind,
                                          const platform::BiosRegisters& registers) const {
  Event event;
  event.kind = kind;
  event.ax = registers.ax;
  event.bx = registers.bx;
  event.cx = registers.cx;
  event.dx = registers.dx;
  event.buffer_given = registers.es_di != nullptr;
  // Copied now because the answer may overwrite the buffer. A buffer that is given must have at
  // least 4 readable bytes.
  if (event.buffer_given) std::memcpy(event.buffer_head.data(), registers.es_di, 4);
  return event;
}

void FakeBios::interrupt_10h(platform::BiosRegisters& registers) {
  // Recorded before anything is answered, so the event keeps AX as the caller set it and not the
  // status. Without VBE the call is still recorded.
  events_.push_back(registers_event(Kind::kInterrupt, registers));
  if (!has_vbe) return;
  switch (registers.ax) {
    case kVbeReturnControllerInfo:
      if (registers.es_di != nullptr) {
        // Only the signature is written; the rest of the caller's buffer stays as it was.
        std::memcpy(registers.es_di, kVbeSignature, sizeof kVbeSignature);
      }
      registers.ax = controller_status;
      break;
    case kVbeReturnModeInfo:
      // The whole block is copied even if mode_info_status reports a failure, and the buffer must
      // have room for it.
      if (registers.es_di != nullptr)
        std::memcpy(registers.es_di, mode_info.data(), mode_info.size());
      registers.ax = mode_info_status;
      break;
    case kVbeSetMode:
      registers.ax = set_mode_status;
      break;
    case kVbeWindowControl:
      move_window(registers);
      registers.ax = kVbeSuccess;
      break;
    default:
      registers.ax = kVbeFailed;
      break;
  }
}

void FakeBios::far_call(platform::FarPointer routine, platform::BiosRegisters& registers) {
  // The call is recorded whatever its routine, and the registers go back unchanged: unlike the
  // interrupt, a far call puts no status in AX.
  Event event = registers_event(Kind::kFarCall, registers);
  event.routine = routine;
  events_.push_back(event);
  // Only the mode's own window function moves the window.
  if (routine.offset == mode_info_word(field::kWinFuncPtr) &&
      routine.segment == mode_info_word(field::kWinFuncPtr + 2) && !routine.is_null()) {
    move_window(registers);
  }
}

// Bit 0 of BL picks the window, 0 for A and 1 for B, which also keeps the index within the two
// positions. Other subfunctions move nothing.
void FakeBios::move_window(const platform::BiosRegisters& registers) {
  if ((registers.bx >> 8) == kVbeSetWindowPosition)
    window_position_[registers.bx & 1] = registers.dx;
}

// With granularity 64, position 3 and offset 10h give 3 * 64 * 1024 + 16 = 196624. Position 32
// starts at 2 MiB, just past the memory, and gives false. If both windows share a segment, A is
// taken. The address is meaningful only when the result is true.
bool FakeBios::address_of(std::uint16_t segment, std::uint16_t offset, std::size_t& address) const {
  int window = -1;
  if (segment == mode_info_word(field::kWinASegment)) {
    window = 0;
  } else if (segment == mode_info_word(field::kWinBSegment)) {
    window = 1;
  }
  if (window < 0) return false;
  address = std::size_t{window_position_[static_cast<std::size_t>(window)]} *
                mode_info_word(field::kWinGranularity) * 1024 +
            offset;
  return address < memory.size();
}

std::uint8_t FakeBios::read_byte(std::uint16_t segment, std::uint16_t offset) {
  std::size_t address = 0;
  // An access that no window covers reads as 0 and is recorded like any other.
  const std::uint8_t value = address_of(segment, offset, address) ? memory[address] : 0;
  Event event;
  event.kind = Kind::kReadByte;
  event.segment = segment;
  event.offset = offset;
  event.count = 1;
  event.value = value;
  events_.push_back(event);
  return value;
}

void FakeBios::write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  Event event;
  event.kind = Kind::kWriteByte;
  event.segment = segment;
  event.offset = offset;
  event.count = 1;
  event.value = value;
  // Recorded even if the byte then falls outside the memory and is dropped.
  events_.push_back(event);
  std::size_t address = 0;
  if (address_of(segment, offset, address)) memory[address] = value;
}

void FakeBios::read_block(std::uint16_t segment, std::uint16_t offset, std::uint8_t* out,
                          std::size_t count) {
  Event event;
  event.kind = Kind::kReadBlock;
  event.segment = segment;
  event.offset = offset;
  event.count = count;
  events_.push_back(event);
  // Each byte is located on its own, and the offset wraps at 64 KiB as a 16-bit register does:
  // from FFFFh the next byte is at 0000h of the same segment. The block counts as one event, which
  // holds its size but not its bytes.
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t address = 0;
    out[i] =
        address_of(segment, static_cast<std::uint16_t>(offset + i), address) ? memory[address] : 0;
  }
}

void FakeBios::write_block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* data,
                           std::size_t count) {
  Event event;
  event.kind = Kind::kWriteBlock;
  event.segment = segment;
  event.offset = offset;
  event.count = count;
  events_.push_back(event);
  // Wraps in the same way as read_block; bytes outside the memory are dropped while the others are
  // stored.
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t address = 0;
    if (address_of(segment, static_cast<std::uint16_t>(offset + i), address))
      memory[address] = data[i];
  }
}

}  // namespace testing_support
