/*
 * Maps the letter or number of an escape sequence to a scan code by searching one of two constant
 * tables, one for each form.
 */
#include "platform/console/pc_keys.h"

#include <cstddef>

namespace platform {
namespace {

struct EscapeKey {
  int final_part;  // the letter, or the number before "~"
  unsigned char scan_code;
};

// Case counts: 'H' gives 71, 'h' gives 0.
constexpr EscapeKey kKeysByLetter[] = {
    {'A', scan_code::kUp},   {'B', scan_code::kDown},     {'C', scan_code::kRight},
    {'D', scan_code::kLeft}, {'H', scan_code::kHome},     {'F', scan_code::kEnd},
    {'P', scan_code::kF1},   {'Q', scan_code::kF2},       {'R', scan_code::kF3},
    {'S', scan_code::kF4},   {'Z', scan_code::kShiftTab},
};

// Numbers may share a key: 1 and 7 both give 71. Gaps such as 16 give 0.
constexpr EscapeKey kKeysByNumber[] = {
    {1, scan_code::kHome}, {2, scan_code::kInsert}, {3, scan_code::kDelete},
    {4, scan_code::kEnd},  {5, scan_code::kPageUp}, {6, scan_code::kPageDown},
    {7, scan_code::kHome}, {8, scan_code::kEnd},                           // rxvt
    {11, scan_code::kF1},  {12, scan_code::kF2},    {13, scan_code::kF3},  // older terminals
    {14, scan_code::kF4},  {15, scan_code::kF5},    {17, scan_code::kF6},
    {18, scan_code::kF7},  {19, scan_code::kF8},    {20, scan_code::kF9},
    {21, scan_code::kF10}, {23, scan_code::kF11},   {24, scan_code::kF12},
};

// N is deduced from the array, so tables of different lengths share this search.
template <std::size_t N>
unsigned char look_up(const EscapeKey (&keys)[N], int final_part) {
  for (const EscapeKey& key : keys) {
    if (key.final_part == final_part) return key.scan_code;
  }
  // No table row holds scan code 0, so this result can't be confused with a key.
  return 0;
}

}  // namespace

unsigned char scan_code_of_escape_letter(unsigned char letter) {
  return look_up(kKeysByLetter, letter);
}

unsigned char scan_code_of_escape_number(int number) { return look_up(kKeysByNumber, number); }

}  // namespace platform
