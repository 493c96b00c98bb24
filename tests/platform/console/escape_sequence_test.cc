// Telling a terminal's escape sequences apart, from the bytes that have arrived so far.
#include "platform/console/escape_sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/pc_keys.h"

namespace platform {
namespace {

using Kind = EscapeSequence::Kind;

// Copies the whole string, by its length, into the queue form in which read_escape_sequence takes
// the bytes that have arrived.
std::deque<unsigned char> bytes_of(const std::string& text) {
  return std::deque<unsigned char>(text.begin(), text.end());
}

// Each case gives the bytes so far and what they must be taken for. Incomplete means that more
// bytes could still make a key or report; a lone escape means that no further byte could.
TEST(EscapeSequence, ReadsKeysReportsAndLoneEscapes) {
  struct Case {
    const char* name;
    std::string bytes;
    Kind kind;
    std::size_t length;  // for keys and reports
    // 0 for a key means a complete sequence that names no PC key. It still has its full length, so
    // "\x1b[99~" counts as 5 bytes although no key comes of it.
    unsigned char scan_code;
  };
  const Case cases[] = {
      {"cursor key", "\x1b[A", Kind::kKey, 3, scan_code::kUp},
      {"application cursor key", "\x1bOD", Kind::kKey, 3, scan_code::kLeft},
      {"function key", "\x1bOP", Kind::kKey, 3, scan_code::kF1},
      {"numbered key", "\x1b[21~", Kind::kKey, 5, scan_code::kF10},
      {"with a modifier", "\x1b[1;5C", Kind::kKey, 6, scan_code::kRight},
      {"numbered with a modifier", "\x1b[3;2~", Kind::kKey, 6, scan_code::kDelete},
      {"keys behind it stay", "\x1b[Hxyz", Kind::kKey, 3, scan_code::kHome},
      {"no PC key", "\x1b[99~", Kind::kKey, 5, 0},
      {"no PC letter", "\x1b[E", Kind::kKey, 3, 0},
      {"a number past any int", "\x1b[99999999999999999999~", Kind::kKey, 23, 0},
      {"mouse press", "\x1b[<0;10;5M", Kind::kMouseReport, 10, 0},
      {"mouse release", "\x1b[<0;12;6m", Kind::kMouseReport, 10, 0},
      {"neither [ nor O", "\x1bx", Kind::kLoneEscape, 0, 0},
      {"ESC ESC", "\x1b\x1b[A", Kind::kLoneEscape, 0, 0},
      {"ESC O takes no parameters", "\x1bO1P", Kind::kLoneEscape, 0, 0},
      {"a control byte inside", "\x1b[1\rA", Kind::kLoneEscape, 0, 0},
      {"the ESC alone so far", "\x1b", Kind::kIncomplete, 0, 0},
      {"no final byte yet", "\x1b[", Kind::kIncomplete, 0, 0},
      {"parameters so far", "\x1b[1;5", Kind::kIncomplete, 0, 0},
      {"a report so far", "\x1b[<0;10", Kind::kIncomplete, 0, 0},
      // 31 bytes may still end in a final byte; at 32 the sequence is too long to be one.
      {"longest possible so far", "\x1b[" + std::string(29, '1'), Kind::kIncomplete, 0, 0},
      {"longest understood", "\x1b[" + std::string(29, '1') + "~", Kind::kKey, 32, 0},
      {"too long", "\x1b[" + std::string(30, '1') + "~", Kind::kLoneEscape, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EscapeSequence sequence = read_escape_sequence(bytes_of(c.bytes));
    EXPECT_EQ(sequence.kind, c.kind);
    // The length and scan code of a lone escape or an incomplete sequence are not compared; the
    // zeros in those rows only fill the columns.
    if (c.kind == Kind::kKey || c.kind == Kind::kMouseReport) {
      EXPECT_EQ(sequence.length, c.length);
    }
    if (c.kind == Kind::kKey) {
      EXPECT_EQ(sequence.scan_code, c.scan_code);
    }
  }
}

// In the first report 32 marks motion with button 0 and the final M means pressed, at column 12,
// row 6.
TEST(EscapeSequence, AReportCarriesTheMouseOrNothingForOneNotUnderstood) {
  const EscapeSequence drag = read_escape_sequence(bytes_of("\x1b[<32;12;6M"));
  ASSERT_EQ(drag.kind, Kind::kMouseReport);
  // An assertion and not an expectation, because the lines below dereference the optional.
  ASSERT_TRUE(drag.mouse.has_value());
  EXPECT_TRUE(drag.mouse->motion);
  EXPECT_TRUE(drag.mouse->pressed);
  EXPECT_EQ(drag.mouse->column, 12);
  EXPECT_EQ(drag.mouse->row, 6);

  // The side wheel gives no mouse event, yet its bytes are recognised as one report of length 10,
  // from ESC to M, so none of them need be mistaken for typed keys.
  const EscapeSequence side_wheel = read_escape_sequence(bytes_of("\x1b[<66;3;3M"));
  EXPECT_EQ(side_wheel.kind, Kind::kMouseReport);
  EXPECT_EQ(side_wheel.length, 10u);
  EXPECT_FALSE(side_wheel.mouse.has_value());
}

TEST(EscapeSequence, EveryPrefixOfAKeyIsIncompleteAndMoreBytesChangeNothing) {
  for (const std::string key : {"\x1b[A", "\x1bOQ", "\x1b[15~", "\x1b[1;5D"}) {
    // The name leaves out the ESC, which would otherwise go raw into the failure message.
    SCOPED_TRACE(key.substr(1));
    // Starts at 1 because a prefix must at least hold the ESC, and stops short of the whole key.
    // For "\x1b[A" that tries ESC and ESC [.
    for (std::size_t length = 1; length < key.size(); ++length) {
      EXPECT_EQ(read_escape_sequence(bytes_of(key.substr(0, length))).kind, Kind::kIncomplete)
          << length;
    }
    const EscapeSequence alone = read_escape_sequence(bytes_of(key));
    // A second key right behind the first must not be drawn into it: the length stays that of the
    // first key alone.
    const EscapeSequence followed = read_escape_sequence(bytes_of(key + "\x1b[B"));
    EXPECT_EQ(alone.kind, Kind::kKey);
    EXPECT_NE(alone.scan_code, 0);
    EXPECT_EQ(followed.kind, alone.kind);
    EXPECT_EQ(followed.length, key.size());
    EXPECT_EQ(followed.scan_code, alone.scan_code);
  }
}

}  // namespace
}  // namespace platform
