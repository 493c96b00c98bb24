// The progress line, and that it shows on a terminal and nowhere else.
#include "export/progress_bar.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "export_fixture.h"
#include "support/fake_clock.h"

namespace {

using namespace export_testing;

TEST(ProgressBarTest, LineShowsTheShareDoneAndTheTimeLeft) {
  struct Case {
    std::uint32_t done, total;
    double seconds;
    unsigned cells;
    const char* line;
    std::optional<double> work_done = std::nullopt;  // otherwise rows cost alike
  };
  const Case cases[] = {
      {0, 480, 0.0, 10, "[..........]   0 %  row 0 of 480"},
      {1, 480, 0.01, 10, "[..........]   0 %  row 1 of 480, 5 s left"},
      {240, 480, 5.0, 10, "[#####.....]  50 %  row 240 of 480, 5 s left"},
      {479, 480, 47.9, 10, "[#########.]  99 %  row 479 of 480, 1 s left"},
      {480, 480, 48.0, 10, "[##########] 100 %  row 480 of 480"},
      {100, 200, 90.5, 4, "[##..]  50 %  row 100 of 200, 1 min 31 s left"},
      {1, 6144, 1.0, 3, "[...]   0 %  row 1 of 6144, 1 h 42 min left"},
      {1, 1, 3.0, 2, "[##] 100 %  row 1 of 1"},
      // The share of the work done, when it is told, in place of the rows': the costly rows
      // behind, a quarter of the time so far is left.
      {240, 480, 5.0, 10, "[#####.....]  50 %  row 240 of 480, 2 s left", 0.8},
      {48, 480, 60.0, 10, "[#.........]  10 %  row 48 of 480, 1 min 00 s left", 0.5},
      {10, 480, 1.0, 10, "[..........]   2 %  row 10 of 480", 0.0},
      {479, 480, 50.0, 10, "[#########.]  99 %  row 479 of 480, 0 s left", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(progress_line(c.done, c.total, c.seconds, c.cells, c.work_done), c.line);
  }
}

// This process's standard error led to the slave side of a pseudo-terminal while it lives, so
// that a bar made meanwhile is shown; shown() puts standard error back and reads the master.
class StandardErrorOnATerminal {
 public:
  StandardErrorOnATerminal() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(slave_, STDERR_FILENO);
  }
  ~StandardErrorOnATerminal() {
    put_back();
    if (master_ >= 0) ::close(master_);
  }
  bool ready() const { return saved_ >= 0; }

  std::string shown() {
    put_back();
    // With every slave descriptor closed the master hands out what is left, then fails.
    std::string text;
    char buffer[4096];
    for (pollfd wait{master_, POLLIN, 0}; ::poll(&wait, 1, 5000) > 0;) {
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  void put_back() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
  }

  int master_ = -1, slave_ = -1, saved_ = -1;
};

// The time so far as the bar's clock tells it, and a redraw at most every 100 ms but always for
// the last row.
TEST(ProgressBarTest, TimeLeftFollowsTheClockAndRedrawsAreSpaced) {
  struct Step {
    int advance_ms;     // before the row is done
    const char* shown;  // the line drawn for the row; empty for none
  };
  const Step steps[] = {
      {10000, "[###...........................]  12 %  row 1 of 8, 1 min 10 s left"},
      {99, ""},
      {1, "[###########...................]  37 %  row 3 of 8, 17 s left"},
      {7200000, "[###############...............]  50 %  row 4 of 8, 2 h 00 min left"},
      {0, ""},
      {0, ""},
      {50, ""},
      {0, "[##############################] 100 %  row 8 of 8"},
  };
  testing_support::FakeClock clock;
  StandardErrorOnATerminal terminal;
  ASSERT_TRUE(terminal.ready());
  std::string expected;
  {
    ProgressBar bar(std::size(steps), clock);
    for (const Step& step : steps) {
      clock.advance(std::chrono::milliseconds(step.advance_ms));
      bar.row_done();
      if (*step.shown != '\0') expected += std::string("\r") + step.shown + "\x1b[K";
    }
    bar.finish();
  }
  expected += "\r\n";  // the terminal's own ending of the last line
  EXPECT_EQ(terminal.shown(), expected);
}

// A share of the work told gives the time left, which counts down with the clock until the next
// share is told; the rows alone would say otherwise.
TEST(ProgressBarTest, TheTimeLeftOfAShareOfWorkCountsDownUntilTheNext) {
  testing_support::FakeClock clock;
  StandardErrorOnATerminal terminal;
  ASSERT_TRUE(terminal.ready());
  {
    ProgressBar bar(8, clock);
    clock.advance(std::chrono::seconds(10));
    bar.work_done(0.25);  // 30 s left
    bar.row_done();
    clock.advance(std::chrono::seconds(5));
    bar.row_done();
    clock.advance(std::chrono::seconds(5));
    bar.work_done(0.8);  // 5 s left
    bar.row_done();
    bar.finish();
  }
  EXPECT_EQ(terminal.shown(),
            "\r[###...........................]  12 %  row 1 of 8, 30 s left\x1b[K"
            "\r[#######.......................]  25 %  row 2 of 8, 25 s left\x1b[K"
            "\r[###########...................]  37 %  row 3 of 8, 5 s left\x1b[K\r\n");
}

// Standard error on a terminal: the slave side of a pseudo-terminal that the test reads.
TEST(ProgressBarTest, ShownOnATerminalOnly) {
  TemporaryDirectory directory;
  JobValues values;
  values.iterations = "1";
  ASSERT_EQ(make_job(directory, "job", values).exit_code, 0);

  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string terminal = ::ttyname(slave);
  const std::string command = "cd " + testing_support::shell_quoted(directory.path()) + " && " +
                              LYAPUNOV_EXPORT_BINARY + " job --size 320x240 2>" + terminal;
  // The shell opens the terminal by its name for standard error alone, and system waits for the
  // command to end, so the whole output is there before the reading starts.
  const int status = std::system(command.c_str());
  ::close(slave);
  EXPECT_EQ(status, 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string shown;
  char buffer[4096];
  // The master does not block, so the loop ends once nothing more is waiting.
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(got));
  ::close(master);
  EXPECT_NE(shown.find("\r[##############################] 100 %  row 240 of 240"),
            std::string::npos)
      << shown;
  // The terminal turns the closing newline into "\r\n"; the size check keeps the unsigned
  // subtraction from wrapping on shorter output.
  EXPECT_EQ(shown.substr(shown.size() < 2 ? 0 : shown.size() - 2), "\r\n") << shown;

  // Through a pipe (as run_export runs it) standard error stays empty.
  const ProcessResult piped = run_export(directory, {"job", "--size", "320x240"});
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.errors, "");
}

}  // namespace
