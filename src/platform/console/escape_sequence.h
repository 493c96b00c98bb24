// What a terminal sends from an ESC on: a cursor or function key as ESC [ ... final byte or
// ESC O letter, a mouse report as ESC [ < ... M or m, or the Escape key alone. Reading the bytes
// is the console's; telling them apart is here, so that it needs no terminal.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/console/terminal_mouse.h"

namespace platform {

// The longest escape sequence understood; longer ones count as a lone ESC.
inline constexpr std::size_t kMaxEscapeLength = 32;

struct EscapeSequence {
  enum class Kind {
    kIncomplete,   // more bytes could still make a sequence: wait for them, or take a lone ESC
    kLoneEscape,   // the ESC alone is the key; the bytes behind it are keys of their own
    kKey,          // a cursor or function key
    kMouseReport,  // no key: a report for the view
  };
  Kind kind = Kind::kIncomplete;
  std::size_t length = 0;              // the bytes it takes, ESC included (kKey, kMouseReport)
  unsigned char scan_code = 0;         // kKey: the PC key's scan code, 0 for a key the PC lacks
  std::optional<TerminalMouse> mouse;  // kMouseReport: nothing for a report not understood
};

// Reads the sequence at the front of bytes, whose first byte is ESC.
EscapeSequence read_escape_sequence(const std::deque<unsigned char>& bytes);

}  // namespace platform
