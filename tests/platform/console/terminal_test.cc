// The console on a terminal: line input, key codes, the key test, raw mode and Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/terminal_console.h"
#include "platform/console/terminal_raw_mode.h"
#include "platform/os/program_end.h"
#include "platform/os/signals.h"
#include "support/console_test_helpers.h"

namespace {

using namespace console_testing;
using platform::TerminalConsole;

// The console enters raw mode at its first use; keys typed before that would be taken by the
// terminal's own line editing.
void enter_raw_mode(TerminalConsole& console) { console.write(""); }

TEST(TerminalLineInput, EditsAndEchoesTypedKeys) {
  struct Case {
    const char* typed;
    const char* line;
    const char* screen;
  };
  const Case cases[] = {
      {"ab\x7f"
       "c\bd\r",
       "ad", "ab\b \bc\b \bd\r\n"},
      {"\x7fx\n", "x", "x\r\n"},                // Backspace on an empty line; LF ends it too
      {"a\x1b[Db\x1bOP\r", "ab", "ab\r\n"},     // cursor and function keys put in nothing
      {"my job \r", "my job ", "my job \r\n"},  // blanks are kept
      {"\r", "", "\r\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.typed);
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    TerminalConsole console(terminal.slave(), terminal.slave());
    enter_raw_mode(console);
    terminal.type(test.typed);
    EXPECT_EQ(console.read_line(), test.line);
    EXPECT_EQ(terminal.screen_until("\r\n"), test.screen);
  }
}

TEST(TerminalLineInput, RefusesKeysBeyond126CharactersWithABell) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  TerminalConsole console(terminal.slave(), terminal.slave());
  enter_raw_mode(console);
  const std::string kept(platform::kMaxInputLineChars, 'x');
  terminal.type(kept + "yyyy\r");
  EXPECT_EQ(console.read_line(), kept);
  EXPECT_EQ(terminal.screen_until("\r\n"), kept + "\a\a\a\a\r\n");

  // A full line still takes Backspace, and the refused keys are gone for good.
  terminal.type(kept + "z\x7fw\rnext\r");
  EXPECT_EQ(console.read_line(), kept.substr(1) + "w");
  EXPECT_EQ(console.read_line(), "next");
}

TEST(TerminalKeys, EscapeSequencesArriveAsZeroAndScanCode) {
  struct Case {
    const char* typed;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[D", {0, 75}},
      {"\x1bOC", {0, 77}},
      {"\x1bOP", {0, 59}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[3~", {0, 83}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[1;5C", {0, 77}},
      {"\x1b", {27}},
      {"\x1b[99~", {27}},
      {"q\x1b[Hr", {'q', 0, 71, 'r'}},
      {"\r", {13}},
      {"\b", {8}},
      // Mouse reports are no keys, whether a drag, a right click or the wheel.
      {"q\x1b[<0;10;5M\x1b[<32;12;6M\x1b[<0;12;6mr", {'q', 'r'}},
      {"\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<64;3;3Mz", {'z'}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.typed);
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    TerminalConsole console(terminal.slave(), terminal.slave());
    enter_raw_mode(console);
    terminal.type(test.typed);
    std::vector<int> codes;
    for (std::size_t i = 0; i < test.codes.size(); ++i) codes.push_back(console.read_key());
    EXPECT_EQ(codes, test.codes);
    // Nothing is left over, and the keys were not shown.
    std::this_thread::sleep_for(2 * platform::kKeyPollInterval);
    EXPECT_FALSE(console.key_pressed());
    EXPECT_EQ(terminal.screen_for(20ms), "");
  }
}

TEST(TerminalKeys, KeyTestSeesATypedKeyWithinMillisecondsAndLeavesIt) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  TerminalConsole console(terminal.slave(), terminal.slave());
  EXPECT_FALSE(console.key_pressed());

  terminal.type("k");
  const auto typed_at = std::chrono::steady_clock::now();
  long polls = 0;
  while (!console.key_pressed() && std::chrono::steady_clock::now() - typed_at < 1s) {
    ++polls;
    std::this_thread::sleep_for(100us);
  }
  const auto seen_after = std::chrono::steady_clock::now() - typed_at;
  EXPECT_LT(seen_after, 100ms) << "after " << polls << " key tests";
  // The key test does not take the key.
  EXPECT_TRUE(console.key_pressed());
  EXPECT_EQ(console.read_key(), 'k');
}

// The two key tests: the console's own, and the scan's, which skips the calls that the console
// knows cannot find a key.
enum class KeyTest { console, scan };

bool key_waiting(TerminalConsole& console, KeyTest test) {
  return test == KeyTest::scan ? console.key_test() : console.key_pressed();
}

// How long a key typed now takes to be seen by key tests made at the given pace.
std::chrono::nanoseconds time_to_see_a_key(const PseudoTerminal& terminal, TerminalConsole& console,
                                           KeyTest test, std::chrono::microseconds pause) {
  terminal.type("k");
  const auto typed_at = std::chrono::steady_clock::now();
  while (!key_waiting(console, test) && std::chrono::steady_clock::now() - typed_at < 2s) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  const auto seen_after = std::chrono::steady_clock::now() - typed_at;
  console.read_key();
  return seen_after;
}

// The quickest of a few tries: a machine busy with other work may hold the test back once, but
// a key test that does not look often enough is slow every time.
std::chrono::nanoseconds quickest_time_to_see_a_key(const PseudoTerminal& terminal,
                                                    TerminalConsole& console, KeyTest test,
                                                    std::chrono::microseconds pause) {
  std::chrono::nanoseconds quickest = std::chrono::nanoseconds::max();
  for (int attempt = 0; attempt < 3; ++attempt) {
    // At the pace of a fast scan first: the pace given comes at once after such a run.
    for (int i = 0; i < 1000000; ++i) key_waiting(console, test);
    quickest = std::min(quickest, time_to_see_a_key(terminal, console, test, pause));
  }
  return quickest;
}

TEST(TerminalKeys, KeyTestNoticesKeysWhateverThePaceOfItsCalls) {
  for (const KeyTest test : {KeyTest::console, KeyTest::scan}) {
    SCOPED_TRACE(test == KeyTest::scan ? "the scan's key test" : "the console's key test");
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    TerminalConsole console(terminal.slave(), terminal.slave());
    // Slowed down to slow pixels after a fast run, at most 64 of them pass before the clock is
    // read again.
    EXPECT_LT(quickest_time_to_see_a_key(terminal, console, test, 0us), 20ms);
    EXPECT_LT(quickest_time_to_see_a_key(terminal, console, test, 1000us), 200ms);
  }
}

// A scan that waits long for a pixel looks at once: after a fast run of key tests, which would
// skip dozens of calls before looking again, a key that has arrived is seen at the first look,
// by the key test right after it, and is left for the scan to read.
TEST(TerminalKeys, LookingForAKeyNowSeesOneThatHasArrivedAndLeavesIt) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  TerminalConsole console(terminal.slave(), terminal.slave());
  enter_raw_mode(console);
  EXPECT_FALSE(console.key_waiting_now());
  for (int i = 0; i < 1000000; ++i) console.key_test();
  terminal.type("k");
  struct pollfd arrived = {terminal.slave(), POLLIN, 0};
  ASSERT_EQ(poll(&arrived, 1, 1000), 1) << "the key never reached the terminal";
  EXPECT_TRUE(console.key_waiting_now());
  EXPECT_TRUE(console.key_test());
  EXPECT_EQ(console.read_key(), 'k');
  EXPECT_FALSE(console.key_waiting_now());
}

// "y" and Enter at the confirmation: the Enter goes with the answer when it is typed soon
// after, or arrives with it; typed later, it is a key of its own.
TEST(TerminalKeys, EnterSoonAfterAnAnswerKeyGoesWithIt) {
  struct Case {
    const char* name;
    std::string typed_with_the_key;
    std::string typed_later;
    std::chrono::milliseconds later;
    int next_code;  // -1: nothing is left
  };
  const Case cases[] = {
      {"Enter with the key", "y\r", "", 0ms, -1},      {"a pasted CR LF", "y\r\n", "", 0ms, -1},
      {"Enter soon after", "y", "\r", 100ms, -1},      {"Enter too late", "y", "\r", 400ms, '\r'},
      {"another key soon after", "y", "x", 50ms, 'x'}, {"two Enters", "y\r\r", "", 0ms, '\r'},
      {"a cursor key", "y\x1b[A", "", 0ms, 0},
  };
  constexpr int kWaitMs = 250;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    TerminalConsole console(terminal.slave(), terminal.slave());
    enter_raw_mode(console);
    terminal.type(c.typed_with_the_key);
    EXPECT_EQ(console.read_key(), 'y');
    {
      LateBytes later(terminal.master(), c.typed_later, c.later);
      console.discard_line_end_after_key(kWaitMs);
      if (c.later.count() > kWaitMs) {
        EXPECT_FALSE(console.key_pressed());
      }
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(console.key_pressed(), c.next_code >= 0);
    if (c.next_code >= 0) {
      EXPECT_EQ(console.read_key(), c.next_code);
    }
    EXPECT_EQ(terminal.screen_for(10ms), "") << "nothing is echoed";
  }
}

// Keys typed after the last one read are dropped with raw mode, at the end and at a suspend:
// given back, the terminal would put them on the shell's next command line.
TEST(TerminalMode, RawWhileInUseAndRestoredWithoutTheUnreadKeys) {
  const struct {
    const char* name;
    std::function<void()> give_back;
  } ways[] = {{"program end", [] { platform::end_program(0); }}, {"suspend", [] {
                                                                    platform::suspend_raw_mode();
                                                                    _exit(0);
                                                                  }}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    const struct termios before = terminal.mode();
    ASSERT_FALSE(terminal.in_raw_mode());

    bool was_raw = false;
    const ChildResult child = run_in_child(
        [&] {
          TerminalConsole console(terminal.slave(), terminal.slave());
          CHILD_CHECK(console.read_key() == 'z');
          // The keys typed meanwhile stay in the terminal, unread.
          std::this_thread::sleep_for(300ms);
          way.give_back();
        },
        [&](pid_t) {
          was_raw = terminal.wait_for_raw_mode();
          terminal.type("z");
          std::this_thread::sleep_for(50ms);
          terminal.type("ls\r");
        });
    EXPECT_EQ(child.error_output, "");
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_TRUE(was_raw);
    EXPECT_TRUE(same_mode(terminal.mode(), before));
    // Whatever the terminal still holds is readable once it no longer waits for a line.
    struct termios reading = before;
    reading.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    reading.c_cc[VMIN] = 0;
    reading.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(terminal.slave(), TCSANOW, &reading), 0);
    char left[16];
    EXPECT_EQ(::read(terminal.slave(), left, sizeof left), 0) << "no key is left for the shell";
  }
}

TEST(TerminalBreak, CtrlCInLineInputWritesCaretCAndEndsWith255) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const struct termios before = terminal.mode();
  std::string screen;
  const ChildResult child = run_in_child(
      [&] {
        TerminalConsole console(terminal.slave(), terminal.slave());
        console.read_line();
        CHILD_CHECK(!"read_line returned after Ctrl-C");
      },
      [&](pid_t) {
        terminal.wait_for_raw_mode();
        terminal.type("ab");
        screen = terminal.screen_until("ab");
        // The keys typed behind Ctrl-C are discarded, not shown.
        terminal.type("\x03zz\r");
        screen += terminal.screen_until("\r\n");
      });
  EXPECT_EQ(child.error_output, "");
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 255);
  EXPECT_EQ(screen, "ab^C\r\n");
  EXPECT_TRUE(same_mode(terminal.mode(), before));
}

TEST(TerminalBreak, CtrlCDuringTheScanIsAKeyAndReadingItEndsWith255) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  std::string screen;
  const ChildResult child = run_in_child(
      [&] {
        TerminalConsole console(terminal.slave(), terminal.slave());
        console.switch_to_bios_output();
        const auto start = std::chrono::steady_clock::now();
        while (!console.key_pressed()) {
          CHILD_CHECK(std::chrono::steady_clock::now() - start < 3s);
        }
        CHILD_CHECK(platform::break_pending());
        console.read_key();
        CHILD_CHECK(!"read_key returned after Ctrl-C");
      },
      [&](pid_t) {
        terminal.wait_for_raw_mode();
        terminal.type("\x03");
        screen = terminal.screen_until("\r\n");
      });
  EXPECT_EQ(child.error_output, "");
  EXPECT_EQ(child.exit_code, 255);
  EXPECT_EQ(screen, "^C\r\n");
}

// The keys refused at a full line are told by the bell only on a terminal's screen.
TEST(TerminalLineInput, RefusedKeysRingNoBellIntoAPipe) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  Pipe output;
  TerminalConsole console(terminal.slave(), output.write_end());
  enter_raw_mode(console);
  const std::string kept(platform::kMaxInputLineChars, 'x');
  terminal.type(kept + "yyyy\r");
  EXPECT_EQ(console.read_line(), kept);
  output.close_write();
  EXPECT_EQ(read_until(output.read_end(), ""), kept + "\n");
}

TEST(TerminalScreen, BellIsCharacter7) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  TerminalConsole console(terminal.slave(), terminal.slave());
  console.write("Everything allright  (Y/N) ?\n");
  console.bell();
  EXPECT_EQ(terminal.screen_until("\a"), "Everything allright  (Y/N) ?\r\n\a");
}

TEST(TerminalScreen, ClearIsTheAnsiSequenceAndTextKeepsItsLineEnds) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  TerminalConsole console(terminal.slave(), terminal.slave());
  console.clear_screen();
  console.write("amin : \n\a");
  EXPECT_EQ(terminal.screen_until("\a"), "\x1b[2J\x1b[Hamin : \r\n\a");
}

}  // namespace
