// The console in use and the acting on a recorded Ctrl-Break, for any console.
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/terminal_console.h"
#include "platform/os/signals.h"
#include "support/console_test_helpers.h"
#include "support/fake_console.h"

namespace {

using namespace console_testing;

// The fake is the console in use only while it lives. The inner scope ends it, so the last check
// sees the real one back in place.
TEST(ConsoleInUse, IsTheRealOneUnlessReplaced) {
  EXPECT_EQ(&platform::console(), &platform::real_console());
  {
    testing_support::FakeConsole fake;
    EXPECT_EQ(&platform::console(), &fake);
  }
  EXPECT_EQ(&platform::console(), &platform::real_console());
}

// A console that tells on a pipe what is done with it.
class ReportingConsole : public platform::Console {
 public:
  ReportingConsole(int report_fd, std::string keys) : report_fd_(report_fd), keys_(keys) {}
  void clear_screen() override {}
  void write(std::string_view text) override { write_bytes(report_fd_, text); }
  std::string read_line() override { return {}; }
  bool key_pressed() override { return !keys_.empty(); }
  // Each key taken leaves its mark on the pipe, so reads of "ab" show as "[a][b]". There must be a
  // key waiting, since front() of an empty string is undefined; key_pressed() tells.
  unsigned char read_key() override {
    const char key = keys_.front();
    keys_.erase(0, 1);
    write_bytes(report_fd_, std::string("[") + key + "]");
    return static_cast<unsigned char>(key);
  }
  void discard_line_end_after_key(int) override {}
  void switch_to_bios_output() override {}

 private:
  int report_fd_;
  std::string keys_;
};

TEST(CtrlBreak, WithoutABreakActingOnItDoesNothing) {
  Pipe report;
  ReportingConsole console(report.write_end(), "ab");
  ASSERT_FALSE(platform::break_pending());
  platform::act_on_pending_break(console);
  EXPECT_TRUE(console.key_pressed());  // the keys are still waiting
  // With the write end closed the pipe has an end, and the read below gets everything up to it.
  report.close_write();
  EXPECT_EQ(read_until(report.read_end(), ""), "");
}

// Acting on a break ends the process, so it happens in a child and the parent looks at what is
// left. A negated string literal is false, so the check behind the call fails if it ever returns.
TEST(CtrlBreak, DiscardsWaitingKeysWritesCaretCAndEndsWith255) {
  Pipe report;
  const ChildResult child = run_in_child([&] {
    ReportingConsole console(report.write_end(), "ab");
    platform::record_break();
    CHILD_CHECK(platform::break_pending());
    platform::act_on_pending_break(console);
    CHILD_CHECK(!"act_on_pending_break returned");
  });
  report.close_write();
  EXPECT_EQ(child.error_output, "");
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 255);
  // The order matters as much as the text: both waiting keys are taken one by one before ^C is
  // written.
  EXPECT_EQ(read_until(report.read_end(), ""), "[a][b]^C\n");
}

// The break is recorded between two writes, and the second write acts on it before putting out its
// own text. So "after" never reaches the pipe, and ^C follows "before" directly.
TEST(CtrlBreak, RecordedAtAnyTimeIsActedOnAtTheNextOutput) {
  Pipe input;
  Pipe output;
  const ChildResult child = run_in_child([&] {
    platform::TerminalConsole console(input.read_end(), output.write_end());
    console.write("before\n");
    platform::record_break();
    console.write("after\n");
    CHILD_CHECK(!"write returned with a break pending");
  });
  output.close_write();
  EXPECT_EQ(child.exit_code, 255);
  EXPECT_EQ(read_until(output.read_end(), ""), "before\n^C\n");
}

}  // namespace
