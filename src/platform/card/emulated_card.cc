#include "platform/card/emulated_card.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "record/picture_size.h"

namespace platform {
namespace {

// Most blocks are single pixels: three bytes copied in place cost less than a call to memcpy.
void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  if (count <= 4) {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, count);
  }
}

// Where the ROM holds the OEM string and the mode list that the VbeInfoBlock points to.
constexpr std::uint16_t kOemStringOffset = 0x0100;
constexpr std::uint16_t kModeListOffset = 0x0140;
constexpr char kOemString[] = "Lyapunov emulated VBE card";

void put_byte(std::uint8_t* block, std::size_t offset, std::uint8_t value) {
  block[offset] = value;
}

void put_word(std::uint8_t* block, std::size_t offset, std::uint16_t value) {
  block[offset] = static_cast<std::uint8_t>(value & 0xFF);
  block[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_far_pointer(std::uint8_t* block, std::size_t offset, FarPointer pointer) {
  put_word(block, offset, pointer.offset);
  put_word(block, offset + 2, pointer.segment);
}

// The settings the program's card is made with. File-scope because the card is the one device
// the display code reaches through video_bios(), made once, on first use.
std::optional<CardSettings>& configured_settings() {
  static std::optional<CardSettings> settings;
  return settings;
}

}  // namespace

void EmulatedCard::DisplayMemory::clear() {
  if (!clear_) std::memset(bytes_.get(), 0, size_);
  clear_ = true;
}

EmulatedCard::EmulatedCard(const CardSettings& settings)
    : settings_(settings), memory_(std::size_t{settings.memory_kib} * 1024) {
  std::memcpy(rom_.data() + kOemStringOffset, kOemString, sizeof kOemString);
  put_word(rom_.data(), kModeListOffset, kVbeMode640x480x24);
  put_word(rom_.data(), kModeListOffset + 2, kVbeModeListEnd);
}

bool EmulatedCard::mode_112h_usable() const {
  return settings_.supports_mode_112h &&
         std::size_t{kPictureHeight} * settings_.bytes_per_line <= memory_.size();
}

bool EmulatedCard::window_exists(std::uint8_t window) const {
  return window == 0 || (window == 1 && settings_.writable_window_b);
}

void EmulatedCard::interrupt_10h(BiosRegisters& registers) {
  // Without VBE the AH = 4Fh functions are unknown and AX comes back as it went in.
  if (!settings_.has_vbe) return;
  switch (registers.ax) {
    case kVbeReturnControllerInfo:
      controller_information(registers);
      break;
    case kVbeReturnModeInfo:
      mode_information(registers);
      break;
    case kVbeSetMode:
      set_mode(registers);
      break;
    case kVbeWindowControl:
      window_control(registers);
      if (registers.ax == kVbeSuccess && (registers.bx >> 8) == kVbeSetWindowPosition)
        ++switches_by_interrupt_;
      break;
    default:
      if ((registers.ax >> 8) == kVbeFunctionGroup) registers.ax = kVbeFailed;
      break;
  }
}

void EmulatedCard::far_call(FarPointer routine, BiosRegisters& registers) {
  // Only the advertised window function exists; a call anywhere else does nothing.
  if (settings_.window_function_null || routine.offset != kCardWindowFunction.offset ||
      routine.segment != kCardWindowFunction.segment) {
    return;
  }
  window_control(registers);
  if (registers.ax == kVbeSuccess && (registers.bx >> 8) == kVbeSetWindowPosition)
    ++switches_by_far_call_;
}

void EmulatedCard::controller_information(BiosRegisters& registers) const {
  if (registers.es_di == nullptr) {
    registers.ax = kVbeFailed;
    return;
  }
  namespace field = vbe_info_block;
  std::uint8_t* block = registers.es_di;
  std::memset(block, 0, kVbeInfoBlockBytes);
  std::memcpy(block + field::kSignature, kVbeSignature, sizeof kVbeSignature);
  put_word(block, field::kVersion, kVbeVersion1_2);
  put_far_pointer(block, field::kOemString, FarPointer{kOemStringOffset, kCardRomSegment});
  // Capabilities: none (fixed 6-bit DAC).
  put_far_pointer(block, field::kVideoModes, FarPointer{kModeListOffset, kCardRomSegment});
  put_word(block, field::kTotalMemory,
           static_cast<std::uint16_t>(settings_.memory_kib / kVbeWindowKib));
  registers.ax = kVbeSuccess;
}

void EmulatedCard::mode_information(BiosRegisters& registers) const {
  if (registers.es_di == nullptr || registers.cx != kVbeMode640x480x24) {
    registers.ax = kVbeFailed;
    return;
  }
  namespace field = mode_info_block;
  std::uint8_t* block = registers.es_di;
  std::memset(block, 0, kVbeInfoBlockBytes);
  const bool window_b = settings_.writable_window_b;
  const std::uint32_t page_bytes = std::uint32_t{kPictureHeight} * settings_.bytes_per_line;
  const std::size_t pages = memory_.size() / page_bytes;

  put_word(block, field::kModeAttributes,
           kVbeColourGraphicsMode | (mode_112h_usable() ? kVbeModeSupported : std::uint16_t{0}));
  put_byte(block, field::kWinAAttributes, window_b ? kVbeWindowReadOnly : kVbeWindowReadWrite);
  put_byte(block, field::kWinBAttributes, window_b ? kVbeWindowReadWrite : std::uint8_t{0});
  put_word(block, field::kWinGranularity, settings_.granularity_kib);
  put_word(block, field::kWinSize, kVbeWindowKib);
  put_word(block, field::kWinASegment, kCardWindowSegment);
  put_word(block, field::kWinBSegment, kCardWindowSegment);
  put_far_pointer(block, field::kWinFuncPtr,
                  settings_.window_function_null ? FarPointer{} : kCardWindowFunction);
  put_word(block, field::kBytesPerScanLine, settings_.bytes_per_line);
  put_word(block, field::kXResolution, kPictureWidth);
  put_word(block, field::kYResolution, kPictureHeight);
  put_byte(block, field::kXCharSize, 8);
  put_byte(block, field::kYCharSize, 16);
  put_byte(block, field::kNumberOfPlanes, 1);
  put_byte(block, field::kBitsPerPixel, 24);
  put_byte(block, field::kNumberOfBanks, 1);
  put_byte(block, field::kMemoryModel, kVbeDirectColour);
  put_byte(block, field::kBankSize, 0);
  put_byte(block, field::kNumberOfImagePages,
           static_cast<std::uint8_t>(pages > 1 ? std::min<std::size_t>(pages - 1, 255) : 0));
  put_byte(block, field::kReserved, 1);
  // Blue in the lowest byte, then green, then red; no reserved bits.
  put_byte(block, field::kRedMaskSize, 8);
  put_byte(block, field::kRedFieldPosition, 16);
  put_byte(block, field::kGreenMaskSize, 8);
  put_byte(block, field::kGreenFieldPosition, 8);
  put_byte(block, field::kBlueMaskSize, 8);
  put_byte(block, field::kBlueFieldPosition, 0);
  put_byte(block, field::kRsvdMaskSize, 0);
  put_byte(block, field::kRsvdFieldPosition, 0);
  put_byte(block, field::kDirectColorModeInfo, 0);
  registers.ax = kVbeSuccess;
}

void EmulatedCard::set_mode(BiosRegisters& registers) {
  const std::uint16_t mode = registers.bx & static_cast<std::uint16_t>(~kVbeModeKeepMemory);
  if (settings_.set_mode_fails || mode != kVbeMode640x480x24 || !mode_112h_usable() ||
      (registers.bx & kVbeModeLinear) != 0) {
    registers.ax = kVbeFailed;
    return;
  }
  if ((registers.bx & kVbeModeKeepMemory) == 0) {
    memory_.clear();
    write_count_ += memory_.size();
  }
  mode_set_ = true;
  window_position_ = {0, 0};
  registers.ax = kVbeSuccess;
}

void EmulatedCard::window_control(BiosRegisters& registers) {
  const std::uint8_t function = static_cast<std::uint8_t>(registers.bx >> 8);
  const std::uint8_t window = static_cast<std::uint8_t>(registers.bx & 0xFF);
  if (!mode_set_ || !window_exists(window) ||
      (function != kVbeSetWindowPosition && function != kVbeGetWindowPosition)) {
    registers.ax = kVbeFailed;
    return;
  }
  if (function == kVbeSetWindowPosition) {
    window_position_[window] = registers.dx;
  } else {
    registers.dx = window_position_[window];
  }
  registers.ax = kVbeSuccess;
}

std::uint8_t* EmulatedCard::window_byte(std::uint16_t segment, std::uint32_t offset) {
  if (segment != kCardWindowSegment || offset >= kVbeWindowBytes) return nullptr;
  // Both windows lie at A000h; the writeable one serves reads and writes there.
  const std::uint8_t window = settings_.writable_window_b ? 1 : 0;
  const std::uint64_t address =
      std::uint64_t{window_position_[window]} * settings_.granularity_kib * 1024 + offset;
  return address < memory_.size() ? memory_.data() + address : nullptr;
}

std::uint8_t EmulatedCard::read_byte(std::uint16_t segment, std::uint16_t offset) {
  if (segment == kCardRomSegment) return offset < rom_.size() ? rom_[offset] : 0;
  const std::uint8_t* byte = window_byte(segment, offset);
  return byte != nullptr ? *byte : 0;
}

void EmulatedCard::write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  std::uint8_t* byte = window_byte(segment, offset);
  if (byte == nullptr) return;
  *byte = value;
  memory_.mark_written();
  ++write_count_;
}

void EmulatedCard::read_block(std::uint16_t segment, std::uint16_t offset, std::uint8_t* out,
                              std::size_t count) {
  // Both ends inside the window and inside display memory: so is everything between them.
  const std::uint8_t* first = window_byte(segment, offset);
  if (count > 0 && first != nullptr && offset + count <= kVbeWindowBytes &&
      static_cast<std::size_t>(first - memory_.data()) + count <= memory_.size()) {
    copy_bytes(out, first, count);
    return;
  }
  // Part of the block lies outside display memory: byte by byte, reading 0 there.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* byte = window_byte(segment, static_cast<std::uint32_t>(offset + i));
    out[i] = byte != nullptr ? *byte : 0;
  }
}

void EmulatedCard::write_block(std::uint16_t segment, std::uint16_t offset,
                               const std::uint8_t* data, std::size_t count) {
  std::uint8_t* first = window_byte(segment, offset);
  // Both ends inside the window and inside display memory: so is everything between them.
  if (count > 0 && first != nullptr && offset + count <= kVbeWindowBytes &&
      static_cast<std::size_t>(first - memory_.data()) + count <= memory_.size()) {
    copy_bytes(first, data, count);
    memory_.mark_written();
    write_count_ += count;
    return;
  }
  // Part of the block lies outside display memory: the bytes there are dropped.
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* byte = window_byte(segment, static_cast<std::uint32_t>(offset + i));
    if (byte == nullptr) continue;
    *byte = data[i];
    memory_.mark_written();
    ++write_count_;
  }
}

DirectWindow EmulatedCard::direct_window(std::uint16_t segment) {
  std::uint8_t* first = window_byte(segment, 0);
  if (first == nullptr) return {};
  // Whoever asks for the window means to write it: memory is marked written once, here.
  memory_.mark_written();
  const std::size_t to_memory_end =
      memory_.size() - static_cast<std::size_t>(first - memory_.data());
  return {first, std::min<std::size_t>(kVbeWindowBytes, to_memory_end), &write_count_};
}

EmulatedCard& emulated_card() {
  // The process's one card, which video_bios() hands out. Kept to the end of the process: the
  // system takes its megabytes back at exit faster than a destructor gives them back.
  static EmulatedCard& card = *new EmulatedCard(configured_settings().value_or(CardSettings{}));
  return card;
}

void configure_emulated_card(const CardSettings& settings) { configured_settings() = settings; }

}  // namespace platform
