/*
 * Plays the video BIOS and the banked display memory behind it. Interrupts, far calls and memory
 * accesses each append one event to a shared log, which interrupt_functions and switches filter
 * afterwards. Window positions set by interrupt or far call decide which part of the linear memory
 * a segment:offset reaches, so a switch has to come before the accesses that rely on it. Segments
 * and granularity are read from mode_info at each access, so a test's change to the block counts
 * from then on.
 */
#include "support/fake_bios.h"

#include <cstring>

namespace testing_support {

FakeBios::FakeBios() : memory(std::size_t{2} << 20, 0) {
  set_mode_info_word(0x00, 0x001B);      // ModeAttributes: supported colour graphics mode
  set_mode_info_byte(0x02, 0x07);        // WinAAttributes: present, readable, writeable
  set_mode_info_byte(0x03, 0x00);        // WinBAttributes: absent
  set_mode_info_word(0x04, 64);          // WinGranularity
  set_mode_info_word(0x06, 64);          // WinSize
  set_mode_info_word(0x08, kSegmentA);   // WinASegment
  set_mode_info_word(0x0A, kSegmentB);   // WinBSegment
  set_window_function(kWindowFunction);  // WinFuncPtr
  set_mode_info_word(0x10, 1920);        // BytesPerScanLine
  set_mode_info_word(0x12, 640);
  set_mode_info_word(0x14, 480);
  set_mode_info_byte(0x19, 24);
  set_mode_info_byte(0x1B, 6);
  platform::set_video_bios(this);
}

FakeBios::~FakeBios() { platform::set_video_bios(nullptr); }

// Stores the low byte first, as x86 does: 1920 (0780h) at 10h becomes 80h, 07h. The offset may be
// at most 254, since the index is not checked.
void FakeBios::set_mode_info_word(std::size_t offset, std::uint16_t value) {
  mode_info[offset] = static_cast<std::uint8_t>(value & 0xFF);
  mode_info[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Offset word first, then segment, the real-mode layout of a far pointer; far_call compares
// against these same two words.
void FakeBios::set_window_function(platform::FarPointer routine) {
  set_mode_info_word(0x0C, routine.offset);
  set_mode_info_word(0x0E, routine.segment);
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
    // BH = 0 sets a position, so calls with another BH are left out. Far calls count whatever
    // routine they named, even where far_call moved no window.
    if ((call || event.kind == Kind::kInterrupt) && event.ax == 0x4F05 && (event.bx >> 8) == 0) {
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
  // Taken before the answer overwrites the buffer; a buffer that is given must hold at least four
  // bytes.
  if (event.buffer_given) std::memcpy(event.buffer_head.data(), registers.es_di, 4);
  return event;
}

void FakeBios::interrupt_10h(platform::BiosRegisters& registers) {
  // Logged ahead of the has_vbe test, so calls that go unanswered still show up, with AX as the
  // caller set it.
  events_.push_back(registers_event(Kind::kInterrupt, registers));
  if (!has_vbe) return;
  switch (registers.ax) {
    case 0x4F00:
      if (registers.es_di != nullptr) std::memcpy(registers.es_di, "VESA", 4);
      registers.ax = controller_status;
      break;
    case 0x4F01:
      // The whole 256-byte block is copied whatever mode was asked for, so the buffer needs that
      // much room.
      if (registers.es_di != nullptr)
        std::memcpy(registers.es_di, mode_info.data(), mode_info.size());
      registers.ax = mode_info_status;
      break;
    case 0x4F02:
      registers.ax = set_mode_status;
      break;
    case 0x4F05:
      move_window(registers);
      registers.ax = platform::kVbeSuccess;
      break;
    default:
      registers.ax = 0x014F;
      break;
  }
}

void FakeBios::far_call(platform::FarPointer routine, platform::BiosRegisters& registers) {
  Event event = registers_event(Kind::kFarCall, registers);
  event.routine = routine;
  events_.push_back(event);
  // Only the mode's own window function moves the window.
  if (routine.offset == mode_info_word(0x0C) && routine.segment == mode_info_word(0x0E) &&
      !routine.is_null()) {
    // A zeroed WinFuncPtr would match a null routine, hence the null test above. The registers
    // stay as they came, unlike after the interrupt.
    move_window(registers);
  }
}

void FakeBios::move_window(const platform::BiosRegisters& registers) {
  if ((registers.bx >> 8) == 0) window_position_[registers.bx & 1] = registers.dx;
}

// With granularity 64 and window A at position 3, A000h:0010h gives 3 * 64 * 1024 + 16 = 196624.
// Position 32 would start at 2 MiB, past the end, and gives false. If both segments are equal,
// window A is taken.
bool FakeBios::address_of(std::uint16_t segment, std::uint16_t offset, std::size_t& address) const {
  int window = -1;
  if (segment == mode_info_word(0x08)) {
    window = 0;
  } else if (segment == mode_info_word(0x0A)) {
    window = 1;
  }
  if (window < 0) return false;
  address = std::size_t{window_position_[static_cast<std::size_t>(window)]} * mode_info_word(0x04) *
                1024 +
            offset;
  return address < memory.size();
}

std::uint8_t FakeBios::read_byte(std::uint16_t segment, std::uint16_t offset) {
  std::size_t address = 0;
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

// A write that reaches no memory is still logged, but its byte is dropped.
void FakeBios::write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  Event event;
  event.kind = Kind::kWriteByte;
  event.segment = segment;
  event.offset = offset;
  event.count = 1;
  event.value = value;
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
  // Each byte is looked up by itself, with the offset wrapping at 64 KiB: after FFFFh comes 0000h
  // of the same window, not the next bank. Bytes with no memory behind them read as 0.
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
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t address = 0;
    if (address_of(segment, static_cast<std::uint16_t>(offset + i), address))
      memory[address] = data[i];
  }
}

}  // namespace testing_support
