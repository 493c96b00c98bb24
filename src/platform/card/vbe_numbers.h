// The numbers of the VESA BIOS Extensions (VBE 1.2) that pass between the display code and a
// video BIOS: the functions of interrupt 10h, their status words, the mode, and the layout of
// the two blocks the BIOS fills in. The card serves them, the display code asks for them, and
// the tests' BIOS answers with them; each is named here once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Functions, in AX: AH = 4Fh for every VBE function, AL its number.
inline constexpr std::uint8_t kVbeFunctionGroup = 0x4F;
inline constexpr std::uint16_t kVbeReturnControllerInfo = 0x4F00;  // VbeInfoBlock to ES:DI
inline constexpr std::uint16_t kVbeReturnModeInfo = 0x4F01;        // mode CX's ModeInfoBlock
inline constexpr std::uint16_t kVbeSetMode = 0x4F02;               // mode BX
inline constexpr std::uint16_t kVbeWindowControl = 0x4F05;         // also the window function's
// 4F05h, in BH: set window BL to position DX, or return its position in DX.
inline constexpr std::uint8_t kVbeSetWindowPosition = 0x00;
inline constexpr std::uint8_t kVbeGetWindowPosition = 0x01;

// Status words, in AX on return: AL = 4Fh (the function exists), AH = 0 done, 1 failed.
inline constexpr std::uint16_t kVbeSuccess = 0x004F;
inline constexpr std::uint16_t kVbeFailed = 0x014F;

// Mode 112h: 640 x 480, 24 bits a pixel. 4F02h takes flags in BX beside the mode number.
inline constexpr std::uint16_t kVbeMode640x480x24 = 0x112;
inline constexpr std::uint16_t kVbeModeKeepMemory = 0x8000;  // do not clear display memory
inline constexpr std::uint16_t kVbeModeLinear = 0x4000;      // linear frame buffer (VBE 2.0)
inline constexpr std::uint16_t kVbeModeListEnd = 0xFFFF;     // ends the VbeInfoBlock's mode list

// Both blocks are this long; ES:DI names a buffer of that size.
inline constexpr std::size_t kVbeInfoBlockBytes = 256;
// The window: 64 KiB, at a position counted in WinGranularity units.
inline constexpr std::uint16_t kVbeWindowKib = 64;
inline constexpr std::uint32_t kVbeWindowBytes = std::uint32_t{kVbeWindowKib} * 1024;

// The VbeInfoBlock of 4F00h: its signature, the version it reports, and byte offsets.
inline constexpr char kVbeSignature[4] = {'V', 'E', 'S', 'A'};
inline constexpr char kVbe2Signature[4] = {'V', 'B', 'E', '2'};  // a caller's ask for VBE 2.0
inline constexpr std::uint16_t kVbeVersion1_2 = 0x0102;
namespace vbe_info_block {
inline constexpr std::size_t kSignature = 0x00;
inline constexpr std::size_t kVersion = 0x04;
inline constexpr std::size_t kOemString = 0x06;  // far pointer
inline constexpr std::size_t kCapabilities = 0x0A;
inline constexpr std::size_t kVideoModes = 0x0E;   // far pointer to the mode list
inline constexpr std::size_t kTotalMemory = 0x12;  // in 64 KiB units
}  // namespace vbe_info_block

// The ModeInfoBlock of 4F01h: byte offsets.
namespace mode_info_block {
inline constexpr std::size_t kModeAttributes = 0x00;
inline constexpr std::size_t kWinAAttributes = 0x02;
inline constexpr std::size_t kWinBAttributes = 0x03;
inline constexpr std::size_t kWinGranularity = 0x04;  // KiB
inline constexpr std::size_t kWinSize = 0x06;         // KiB
inline constexpr std::size_t kWinASegment = 0x08;
inline constexpr std::size_t kWinBSegment = 0x0A;
inline constexpr std::size_t kWinFuncPtr = 0x0C;  // far pointer
inline constexpr std::size_t kBytesPerScanLine = 0x10;
inline constexpr std::size_t kXResolution = 0x12;
inline constexpr std::size_t kYResolution = 0x14;
inline constexpr std::size_t kXCharSize = 0x16;
inline constexpr std::size_t kYCharSize = 0x17;
inline constexpr std::size_t kNumberOfPlanes = 0x18;
inline constexpr std::size_t kBitsPerPixel = 0x19;
inline constexpr std::size_t kNumberOfBanks = 0x1A;
inline constexpr std::size_t kMemoryModel = 0x1B;
inline constexpr std::size_t kBankSize = 0x1C;
inline constexpr std::size_t kNumberOfImagePages = 0x1D;
inline constexpr std::size_t kReserved = 0x1E;  // 1 by definition
inline constexpr std::size_t kRedMaskSize = 0x1F;
inline constexpr std::size_t kRedFieldPosition = 0x20;
inline constexpr std::size_t kGreenMaskSize = 0x21;
inline constexpr std::size_t kGreenFieldPosition = 0x22;
inline constexpr std::size_t kBlueMaskSize = 0x23;
inline constexpr std::size_t kBlueFieldPosition = 0x24;
inline constexpr std::size_t kRsvdMaskSize = 0x25;
inline constexpr std::size_t kRsvdFieldPosition = 0x26;
inline constexpr std::size_t kDirectColorModeInfo = 0x27;
}  // namespace mode_info_block

// ModeAttributes bits.
inline constexpr std::uint16_t kVbeModeSupported = 0x0001;
inline constexpr std::uint16_t kVbeModeExtendedInfo = 0x0002;
inline constexpr std::uint16_t kVbeModeColour = 0x0008;
inline constexpr std::uint16_t kVbeModeGraphics = 0x0010;
// A colour graphics mode with the optional information, as mode 112h is; supported or not.
inline constexpr std::uint16_t kVbeColourGraphicsMode =
    kVbeModeExtendedInfo | kVbeModeColour | kVbeModeGraphics;
// WinAAttributes and WinBAttributes bits.
inline constexpr std::uint8_t kVbeWindowPresent = 0x01;
inline constexpr std::uint8_t kVbeWindowReadable = 0x02;
inline constexpr std::uint8_t kVbeWindowWriteable = 0x04;
inline constexpr std::uint8_t kVbeWindowReadWrite =
    kVbeWindowPresent | kVbeWindowReadable | kVbeWindowWriteable;
inline constexpr std::uint8_t kVbeWindowReadOnly = kVbeWindowPresent | kVbeWindowReadable;
// MemoryModel: direct colour, as mode 112h has.
inline constexpr std::uint8_t kVbeDirectColour = 6;

}  // namespace platform
