// Signals: SIGTERM and SIGHUP stop the scan as a key would; fatal signals put the terminal back.
#include "platform/os/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "platform/console/console.h"
#include "platform/console/terminal_console.h"
#include "platform/os/clock.h"
#include "platform/os/program_end.h"
#include "platform/os/stopped_time.h"
#include "support/console_test_helpers.h"

namespace {

using namespace console_testing;
using platform::TerminalConsole;

// The child ended with 0, said nothing on standard error and left the terminal as it found it.
void expect_regular_end(const ChildResult& child, const PseudoTerminal& terminal,
                        const struct termios& before) {
  EXPECT_EQ(child.error_output, "");
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_TRUE(same_mode(terminal.mode(), before));
}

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
    expect_regular_end(child, terminal, before);
  }
}

// A child whose console is as the scan finds it: stop requests accepted. Ends regularly after
// the checks.
ChildResult run_with_the_scans_console(const PseudoTerminal& terminal,
                                       const std::function<void(TerminalConsole&)>& checks) {
  return run_in_child([&] {
    platform::install_signal_handlers();
    TerminalConsole console(terminal.slave(), terminal.slave());
    console.switch_to_bios_output();
    checks(console);
    platform::end_program(0);
  });
}

// A scan that waits long for a pixel looks for keys at once; after a fast run of key tests the
// key test itself would answer from what it saw before for dozens of calls.
TEST(StopSignals, ALookForAKeySeesAStopRequestAndSoDoesTheKeyTestAfterIt) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const ChildResult child = run_with_the_scans_console(terminal, [](TerminalConsole& console) {
    CHILD_CHECK(!console.key_waiting_now());
    for (int i = 0; i < 1000000; ++i) CHILD_CHECK(!console.key_test());
    raise(SIGTERM);
    CHILD_CHECK(console.key_waiting_now());
    CHILD_CHECK(console.key_test());
    CHILD_CHECK(console.read_key() == 0);
    CHILD_CHECK(!console.key_waiting_now());
  });
  EXPECT_EQ(child.error_output, "");
  EXPECT_EQ(child.exit_code, 0);
}

TEST(StopSignals, ReadingTheStopKeyDoesNotWaitForInput) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const ChildResult child = run_with_the_scans_console(terminal, [](TerminalConsole& console) {
    raise(SIGTERM);
    CHILD_CHECK(console.read_key() == 0);
  });
  EXPECT_EQ(child.error_output, "");
  EXPECT_EQ(child.exit_code, 0);
}

TEST(FatalSignals, EndTheProgramWithTheTerminalPutBack) {
  // SIGTERM and SIGHUP are fatal as long as the scan is not near: there is nothing to save.
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTERM, SIGHUP}) {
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

// Suspended from the shell (SIGTSTP) and continued (SIGCONT), in the middle of the scan's key
// tests or of a line being typed: while stopped, the terminal is as the shell left it; after the
// continue it is in raw mode again, and a single key is seen without an Enter.
TEST(Suspend, TheTerminalIsTheShellsWhileStoppedAndRawAgainAfterTheContinue) {
  enum class Waiting { kKeyTest, kLine };
  for (const Waiting waiting : {Waiting::kKeyTest, Waiting::kLine}) {
    SCOPED_TRACE(waiting == Waiting::kKeyTest ? "key test" : "line input");
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    const struct termios before = terminal.mode();
    bool stopped = false, shell_mode_while_stopped = false, raw_after_continue = false;
    const ChildResult child = run_in_child(
        [&] {
          // A group of its own under the test's: one that a shell could continue, so it stops.
          setpgid(0, 0);
          platform::install_signal_handlers();
          TerminalConsole console(terminal.slave(), terminal.slave());
          if (waiting == Waiting::kLine) {
            CHILD_CHECK(console.read_line() == "ab");
            platform::end_program(0);
          }
          console.switch_to_bios_output();
          console.write("");
          const auto deadline = std::chrono::steady_clock::now() + 5s;
          while (!console.key_test() && std::chrono::steady_clock::now() < deadline) {
          }
          CHILD_CHECK(console.read_key() == 'x');
          platform::end_program(0);
        },
        [&](pid_t stopped_child) {
          if (!terminal.wait_for_raw_mode()) return;
          if (waiting == Waiting::kLine) {
            // Read and echoed before the suspend, which drops keys not read by then.
            terminal.type("a");
            if (terminal.screen_until("a") != "a") return;
          }
          kill(stopped_child, SIGTSTP);
          int status = 0;
          stopped =
              waitpid(stopped_child, &status, WUNTRACED) == stopped_child && WIFSTOPPED(status);
          shell_mode_while_stopped = same_mode(terminal.mode(), before);
          kill(stopped_child, SIGCONT);
          raw_after_continue = terminal.wait_for_raw_mode();
          terminal.type(waiting == Waiting::kLine ? "b\r" : "x");
        });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(shell_mode_while_stopped);
    EXPECT_TRUE(raw_after_continue);
    expect_regular_end(child, terminal, before);
  }
}

// Stopped from the shell (SIGTSTP, or SIGSTOP, which no handler sees) for a fifth of a second and
// continued: the run clock, read every millisecond as the scan reads it, leaves the stop out.
TEST(Suspend, TheTimeStoppedIsLeftOutOfTheRunClock) {
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(strsignal(stop));
    Pipe told;  // the stop's length as the test measured it, in microseconds
    long long stopped_us = 0;
    const ChildResult child = run_in_child(
        [&] {
          setpgid(0, 0);  // a group a shell could continue, so that SIGTSTP stops it
          platform::install_suspend_handlers();
          platform::MonotonicClock& run = platform::run_clock();
          const auto run_start = run.now();
          const auto wall_start = std::chrono::steady_clock::now();
          std::string length;
          for (struct pollfd wait = {told.read_end(), POLLIN, 0};
               length.find('\n') == length.npos;) {
            run.now();
            if (poll(&wait, 1, 1) > 0) length += read_until(told.read_end(), "\n");
          }
          const auto wall = std::chrono::steady_clock::now() - wall_start;
          const auto run_time = run.now() - run_start;
          const auto stopped = std::chrono::microseconds(std::stoll(length));
          CHILD_CHECK(stopped > 150ms);
          // The stop as the test saw it, give or take the delivery of the signals.
          CHILD_CHECK(platform::process_stopped_time().total() > stopped - 30ms);
          CHILD_CHECK(platform::process_stopped_time().total() < stopped + 30ms);
          CHILD_CHECK(wall - run_time > stopped - 30ms);
          CHILD_CHECK(wall - run_time < stopped + 30ms);
        },
        [&](pid_t running) {
          std::this_thread::sleep_for(50ms);
          const auto from = std::chrono::steady_clock::now();
          kill(running, stop);
          int status = 0;
          if (waitpid(running, &status, WUNTRACED) != running || !WIFSTOPPED(status)) return;
          std::this_thread::sleep_for(200ms);
          stopped_us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - from)
                           .count();
          kill(running, SIGCONT);
          write_bytes(told.write_end(), std::to_string(stopped_us) + "\n");
        });
    EXPECT_GT(stopped_us, 0) << "the child did not stop";
    EXPECT_EQ(child.error_output, "");
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exit_code, 0);
  }
}

// A process group that no shell of its session could continue (an orphaned one) is not stopped
// by a suspend: the program goes on, and takes its terminal back at once.
TEST(Suspend, WithoutAShellToContinueItTheProgramGoesOnWithItsTerminalInRawMode) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const struct termios before = terminal.mode();
  const ChildResult child = run_in_child(
      [&] {
        CHILD_CHECK(setsid() > 0);  // alone in its session: the group is an orphan
        platform::install_signal_handlers();
        TerminalConsole console(terminal.slave(), terminal.slave());
        console.switch_to_bios_output();
        console.write("");
        raise(SIGTSTP);
        CHILD_CHECK(same_mode(terminal.mode(), before));
        CHILD_CHECK(!console.key_pressed());
        CHILD_CHECK(terminal.in_raw_mode());
        console.write("ready");
        CHILD_CHECK(console.read_key() == 'x');
        platform::end_program(0);
      },
      [&](pid_t) {
        terminal.screen_until("ready");
        terminal.type("x");
      });
  expect_regular_end(child, terminal, before);
}

// Output into a pipe whose reader has gone, as with `lyapunov job | true`: the text is dropped,
// the terminal stays as it is and the program goes on to its regular end.
TEST(BrokenPipe, OutputNobodyReadsIsDroppedAndTheProgramGoesOn) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  const struct termios before = terminal.mode();
  Pipe output;
  output.close_read();
  const ChildResult child = run_in_child([&] {
    platform::install_signal_handlers();
    TerminalConsole console(terminal.slave(), output.write_end());
    console.clear_screen();
    console.write("amin : ");
    CHILD_CHECK(terminal.in_raw_mode());
    errno = 0;
    CHILD_CHECK(::write(output.write_end(), "x", 1) == -1 && errno == EPIPE);
    raise(SIGPIPE);
    console.write("\a");
    platform::end_program(0);
  });
  EXPECT_EQ(child.error_output, "");
  EXPECT_EQ(child.signal, 0);
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_TRUE(same_mode(terminal.mode(), before));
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
