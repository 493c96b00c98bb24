// The PC keyboard's scan codes for the keys that have no character. The console delivers such a
// key as two codes, 0 and its scan code, as the BIOS does, whether it came from a terminal's
// escape sequence or from a window.
#pragma once

namespace platform {

namespace scan_code {
inline constexpr unsigned char kShiftTab = 15;
inline constexpr unsigned char kF1 = 59;
inline constexpr unsigned char kF2 = 60;
inline constexpr unsigned char kF3 = 61;
inline constexpr unsigned char kF4 = 62;
inline constexpr unsigned char kF5 = 63;
inline constexpr unsigned char kF6 = 64;
inline constexpr unsigned char kF7 = 65;
inline constexpr unsigned char kF8 = 66;
inline constexpr unsigned char kF9 = 67;
inline constexpr unsigned char kF10 = 68;
inline constexpr unsigned char kHome = 71;
inline constexpr unsigned char kUp = 72;
inline constexpr unsigned char kPageUp = 73;
inline constexpr unsigned char kLeft = 75;
inline constexpr unsigned char kRight = 77;
inline constexpr unsigned char kEnd = 79;
inline constexpr unsigned char kDown = 80;
inline constexpr unsigned char kPageDown = 81;
inline constexpr unsigned char kInsert = 82;
inline constexpr unsigned char kDelete = 83;
inline constexpr unsigned char kF11 = 133;
inline constexpr unsigned char kF12 = 134;
}  // namespace scan_code

// The scan code of the key a terminal reports as ESC [ letter or ESC O letter; 0 for none.
unsigned char scan_code_of_escape_letter(unsigned char letter);
// The scan code of the key a terminal reports as ESC [ number ~; 0 for none.
unsigned char scan_code_of_escape_number(int number);

}  // namespace platform
