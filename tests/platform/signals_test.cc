// Signals: SIGTERM and SIGHUP stop the scan as a key would; fatal signals put the terminal back.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <cstdlib>

#include "platform/console.h"
#include "platform/console_test_helpers.h"
#include "platform/program_end.h"
#include "platform/terminal_console.h"

namespace {

using namespace console_testing;
using platform::TerminalConsole;

TEST(StopSignals, DuringTheScanAreOneHarmlessKeyAndTheProgramEndsRegularly) {
  for (int number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    const struct termios before = terminal.mode();
    const ChildResult child = run_in_child([&] {
      platform::install_signal_handlers();
      TerminalConsole console(terminal.slave(), terminal.slave());
      console.switch_to_bios_output();
      std::this_thread::sleep_for(2 * platform::kKeyPollInterval);
      CHILD_CHECK(!console.key_pressed());
      CHILD_CHECK(!platform::stop_request_untaken());

      raise(number);
      CHILD_CHECK(platform::stop_request_untaken());
      CHILD_CHECK(console.key_pressed());
      CHILD_CHECK(console.key_pressed());  // the test leaves it waiting
      CHILD_CHECK(console.read_key() == 0);
      CHILD_CHECK(!console.key_pressed());
      CHILD_CHECK(!platform::stop_request_untaken());  // the scan took it

      // A second request, as while the job is being saved, is no key; it is kept for the
      // window that waits after the save.
      raise(SIGTERM);
      raise(SIGHUP);
      CHILD_CHECK(!console.key_pressed());
      CHILD_CHECK(platform::stop_request_untaken());
      CHILD_CHECK(terminal.in_raw_mode());
      platform::end_program(0);
    });
    EXPECT_EQ(child.error_output, "");
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_TRUE(same_mode(terminal.mode(), before));
  }
}

TEST(StopSignals, ReadingTheStopKeyDoesNotWaitForInput) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const ChildResult child = run_in_child([&] {
    platform::install_signal_handlers();
    TerminalConsole console(terminal.slave(), terminal.slave());
    console.switch_to_bios_output();
    raise(SIGTERM);
    CHILD_CHECK(console.read_key() == 0);
  });
  EXPECT_EQ(child.error_output, "");
  EXPECT_EQ(child.exit_code, 0);
}

TEST(FatalSignals, EndTheProgramWithTheTerminalPutBack) {
  // SIGTERM and SIGHUP are fatal as long as the scan is not near: there is nothing to save.
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    const struct termios before = terminal.mode();
    const ChildResult child = run_in_child([&] {
      platform::install_signal_handlers();
      TerminalConsole console(terminal.slave(), terminal.slave());
      console.write("");
      CHILD_CHECK(terminal.in_raw_mode());
      raise(number);
      CHILD_CHECK(!"survived the signal");
    });
    EXPECT_EQ(child.error_output, "");
    EXPECT_FALSE(child.exited);
    EXPECT_EQ(child.signal, number);
    EXPECT_TRUE(same_mode(terminal.mode(), before));
  }
}

TEST(FatalSignals, ProgramEndHooksRunOnce) {
  Pipe report;
  static int report_fd = -1;
  report_fd = report.write_end();
  const ChildResult child = run_in_child([&] {
    platform::install_signal_handlers();
    platform::at_program_end([] { write_bytes(report_fd, "hook\n"); });
    std::abort();
  });
  report.close_write();
  EXPECT_EQ(child.signal, SIGABRT);
  EXPECT_EQ(read_until(report.read_end(), ""), "hook\n");
}

}  // namespace
