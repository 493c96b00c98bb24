/*
 * Classifies the bytes queued from an ESC on, without removing any: the second byte picks the
 * form, a scan finds the final byte, and the result is a mouse report or a key's scan code. The
 * length is set only for those two; otherwise it stays 0.
 */
#include "platform/console/escape_sequence.h"

#include <string>

#include "platform/console/pc_keys.h"

namespace platform {
namespace {

// Checked before each multiplication, so the number peaks at 99999 * 10 + 9 = 999999.
constexpr int kNumberLimit = 100000;

bool is_final_byte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }
bool is_parameter_byte(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }

EscapeSequence of_kind(EscapeSequence::Kind kind) {
  EscapeSequence sequence;
  sequence.kind = kind;
  return sequence;
}

}  // namespace

EscapeSequence read_escape_sequence(const std::deque<unsigned char>& bytes) {
  using Kind = EscapeSequence::Kind;
  if (bytes.size() < 2) return of_kind(Kind::kIncomplete);
  const unsigned char introducer = bytes[1];
  if (introducer != '[' && introducer != 'O') return of_kind(Kind::kLoneEscape);

  std::size_t end = 2;  // index of the final byte
  for (;; ++end) {
    // Tested before the size, so an endless run of parameter bytes becomes a lone ESC instead of
    // staying incomplete forever.
    if (end >= kMaxEscapeLength) return of_kind(Kind::kLoneEscape);
    if (end >= bytes.size()) return of_kind(Kind::kIncomplete);
    const unsigned char byte = bytes[end];
    if (is_final_byte(byte)) break;
    // ESC O takes its final byte at once; ESC [ may have parameters before it.
    if (introducer == 'O' || !is_parameter_byte(byte)) return of_kind(Kind::kLoneEscape);
  }

  const unsigned char final_byte = bytes[end];
  if (introducer == '[' && end > 2 && bytes[2] == '<') {
    EscapeSequence report = of_kind(Kind::kMouseReport);
    report.length = end + 1;
    const std::string parameters(bytes.begin() + 3,
                                 bytes.begin() + static_cast<std::ptrdiff_t>(end));
    report.mouse = parse_sgr_mouse(parameters, static_cast<char>(final_byte));
    return report;
  }
  EscapeSequence key = of_kind(Kind::kKey);
  key.length = end + 1;
  if (final_byte == '~') {
    int number = 0;
    // Stops at the first non-digit: ESC [ 3 ; 5 ~ gives 3, and ESC [ ~ gives 0.
    for (std::size_t i = 2; i < end && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
      // Held below overflow: no key has a number anywhere near the limit.
      if (number < kNumberLimit) number = number * 10 + (bytes[i] - '0');
    }
    key.scan_code = scan_code_of_escape_number(number);
  } else {
    // Parameters are ignored here, so ESC [ 1 ; 5 A reads as ESC [ A.
    key.scan_code = scan_code_of_escape_letter(final_byte);
  }
  return key;
}

}  // namespace platform
