// The console with a pipe as its input: lines, keys, the end of the input and Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/console/console.h"
#include "platform/console/terminal_console.h"
#include "platform/os/signals.h"
#include "support/console_test_helpers.h"

namespace {

using namespace console_testing;
using platform::TerminalConsole;

class PipedConsole : public ::testing::Test {
 protected:
  // The whole input is in the pipe, and its end follows.
  void give_input(std::string_view bytes) {
    write_bytes(input_.write_end(), bytes);
    input_.close_write();
  }
  std::string output() {
    output_.close_write();
    return read_until(output_.read_end(), "");
  }

  Pipe input_;
  Pipe output_;
};

TEST_F(PipedConsole, LinesEndAtLfCrLfOrCrAndAreEchoed) {
  give_input("first\r\nsecond\rthird\n\n  blanks kept \nlast");
  TerminalConsole console(input_.read_end(), output_.write_end());
  EXPECT_FALSE(console.input_is_terminal());
  EXPECT_EQ(console.read_line(), "first");
  EXPECT_EQ(console.read_line(), "second");
  EXPECT_EQ(console.read_line(), "third");
  EXPECT_EQ(console.read_line(), "");
  EXPECT_EQ(console.read_line(), "  blanks kept ");
  EXPECT_EQ(console.read_line(), "last");  // the last line may lack its line end
  EXPECT_EQ(output(), "first\nsecond\nthird\n\n  blanks kept \nlast\n");
}

TEST_F(PipedConsole, LongLineIsCutTo126AndItsRestDiscarded) {
  const std::string kept(platform::kMaxInputLineChars, 'a');
  give_input(kept + "bbbb\nnext\n");
  TerminalConsole console(input_.read_end(), output_.write_end());
  EXPECT_EQ(console.read_line(), kept);
  EXPECT_EQ(console.read_line(), "next");
  EXPECT_EQ(output(), kept + "\nnext\n");
}

TEST_F(PipedConsole, KeysAreSingleBytesWithCrLfAsOneEnterAndNoEcho) {
  give_input("y\r\n\x1b[A");
  TerminalConsole console(input_.read_end(), output_.write_end());
  EXPECT_TRUE(console.key_pressed());
  const int expected[] = {'y', '\r', 27, '[', 'A'};
  for (int code : expected) EXPECT_EQ(console.read_key(), code);
  // The end of the input is no key.
  std::this_thread::sleep_for(2 * platform::kKeyPollInterval);
  EXPECT_FALSE(console.key_pressed());
  EXPECT_EQ(output(), "");
}

TEST_F(PipedConsole, LineInputAndKeyReadShareTheInput) {
  give_input("name\ny2.5\n");
  TerminalConsole console(input_.read_end(), output_.write_end());
  EXPECT_EQ(console.read_line(), "name");
  EXPECT_EQ(console.read_key(), 'y');
  EXPECT_EQ(console.read_line(), "2.5");
}

// After the key that answers a question, a line end right behind it goes with the key; anything
// else stays for the next read.
TEST_F(PipedConsole, LineEndBehindAnAnswerKeyIsTakenWithIt) {
  struct Case {
    const char* input;
    int next_code;  // -1: nothing is left
  };
  const Case cases[] = {
      {"y\r\nx", 'x'}, {"y\nx", 'x'},   {"y\rx", 'x'},    {"yx", 'x'},
      {"y", -1},       {"y\n", -1},     {"y\n\nx", '\n'}, {"y\r\n\r\nx", '\r'},
      {"y\n\r", '\r'}, {"y\x1b\r", 27}, {"y \n", ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
    Pipe input;
    Pipe output;
    write_bytes(input.write_end(), c.input);
    input.close_write();
    TerminalConsole console(input.read_end(), output.write_end());
    EXPECT_EQ(console.read_key(), 'y');
    console.discard_line_end_after_key(platform::kLineEndAfterKeyWaitMs);
    std::this_thread::sleep_for(2 * platform::kKeyPollInterval);
    EXPECT_EQ(console.key_pressed(), c.next_code >= 0);
    if (c.next_code >= 0) {
      EXPECT_EQ(console.read_key(), c.next_code);
    }
  }
}

// Bytes may come in pieces: a line end that comes within the wait is taken, a later one stays;
// the end of the input ends the wait at once.
TEST_F(PipedConsole, LineEndAfterAnAnswerKeyIsWaitedForOnlyAWhile) {
  write_bytes(input_.write_end(), "y");
  TerminalConsole console(input_.read_end(), output_.write_end());
  EXPECT_EQ(console.read_key(), 'y');
  {
    LateBytes enter(input_.write_end(), "\n", 100ms);
    console.discard_line_end_after_key(2000);
  }
  write_bytes(input_.write_end(), "y");
  EXPECT_EQ(console.read_key(), 'y');
  {
    LateBytes enter(input_.write_end(), "\n", 300ms);
    console.discard_line_end_after_key(50);
  }
  EXPECT_EQ(console.read_key(), '\n');

  write_bytes(input_.write_end(), "y");
  EXPECT_EQ(console.read_key(), 'y');
  input_.close_write();
  const auto started = std::chrono::steady_clock::now();
  console.discard_line_end_after_key(5000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

TEST_F(PipedConsole, ClearScreenWritesNothingIntoAPipe) {
  give_input("");
  TerminalConsole console(input_.read_end(), output_.write_end());
  console.clear_screen();
  console.write("amin : ");
  EXPECT_EQ(output(), "amin : ");
}

// Nobody hears a bell in a pipe or a file; a Ctrl-Break waiting is still acted on there.
TEST_F(PipedConsole, BellWritesNothingIntoAPipeButActsOnABreak) {
  give_input("");
  const ChildResult child = run_in_child([&] {
    platform::install_signal_handlers();
    TerminalConsole console(input_.read_end(), output_.write_end());
    console.write("iterations : 1\n");
    console.bell();
    console.write("scan\n");
    platform::record_break();
    console.bell();  // the child would end with 0 here, had the break been left waiting
  });
  EXPECT_EQ(child.exit_code, 255) << child.error_output;
  EXPECT_EQ(output(), "iterations : 1\nscan\n^C\n");
}

TEST_F(PipedConsole, EndOfInputWhereTheDialogueMustReadEndsWith255) {
  struct Case {
    const char* name;
    const char* input;
    bool read_line;
    const char* expected_output;
    bool no_descriptor = false;  // the input is a descriptor that is not open
  };
  const Case cases[] = {
      {"line at once", "", true, "\n"},
      {"line after the last one", "only\n", true, "only\n\n"},
      {"key", "", false, "\n"},
      {"key after the last one", "k", false, "\n"},
      {"line from no input at all", "", true, "\n", true},
      {"key from no input at all", "", false, "\n", true},
  };
  constexpr int kDescriptorNotOpen = 900;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Pipe input;
    Pipe output;
    write_bytes(input.write_end(), test.input);
    input.close_write();
    const ChildResult child = run_in_child([&] {
      const int input_fd = test.no_descriptor ? kDescriptorNotOpen : input.read_end();
      CHILD_CHECK(!test.no_descriptor || fcntl(input_fd, F_GETFD) == -1);
      TerminalConsole console(input_fd, output.write_end());
      for (int i = 0; i < 3; ++i)
        test.read_line ? (void)console.read_line() : (void)console.read_key();
      CHILD_CHECK(!"the console read past the end of its input");
    });
    output.close_write();
    EXPECT_EQ(read_until(output.read_end(), ""), test.expected_output);
    EXPECT_EQ(child.error_output, "lyapunov: standard input ended\n");
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exit_code, 255);
  }
}

TEST_F(PipedConsole, SigintWhileWaitingForALineWritesCaretCAndEndsWith255) {
  std::string shown;
  const ChildResult child = run_in_child(
      [&] {
        platform::install_signal_handlers();
        TerminalConsole console(input_.read_end(), output_.write_end());
        console.write("ready\n");
        console.read_line();
        CHILD_CHECK(!"read_line returned after SIGINT");
      },
      [&](pid_t pid) {
        shown = read_until(output_.read_end(), "ready\n");
        // The child is blocked on an input that never comes; the signal must wake it.
        std::this_thread::sleep_for(20ms);
        kill(pid, SIGINT);
        shown += read_until(output_.read_end(), "^C\n");
      });
  EXPECT_EQ(child.error_output, "");
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 255);
  EXPECT_EQ(shown, "ready\n^C\n");
}

TEST_F(PipedConsole, SigintDuringTheScanDiscardsWaitingKeys) {
  write_bytes(input_.write_end(), "abc");
  const ChildResult child = run_in_child([&] {
    platform::install_signal_handlers();
    TerminalConsole console(input_.read_end(), output_.write_end());
    console.switch_to_bios_output();
    raise(SIGINT);
    CHILD_CHECK(console.key_pressed());
    console.read_key();
    CHILD_CHECK(!"read_key returned after SIGINT");
  });
  EXPECT_EQ(child.error_output, "");
  EXPECT_EQ(child.exit_code, 255);
  EXPECT_EQ(read_until(output_.read_end(), "\n"), "^C\n");
  // The keys that were waiting are gone from the pipe.
  EXPECT_EQ(read_until(input_.read_end(), "", 20ms), "");
}

}  // namespace
