// The progress line, and that it shows on a terminal and nowhere else.
#include "export/progress_bar.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "export_fixture.h"

namespace {

using namespace export_testing;

TEST(ProgressBarTest, LineShowsTheShareDoneAndTheTimeLeft) {
  struct Case {
    std::uint32_t done, total;
    double seconds;
    unsigned cells;
    const char* line;
  };
  // The time left is the mean time per finished row times the rows still to come, rounded up: 1 of
  // 480 rows in 0.01 s leaves 4.79 s, shown as 5 s, and 90.5 s becomes 1 min 31 s. Percentage and
  // cells round down, so 479 of 480 shows 99 % and nine of ten cells. With no row done or none
  // left, no time appears.
  const Case cases[] = {
      {0, 480, 0.0, 10, "[..........]   0 %  row 0 of 480"},
      {1, 480, 0.01, 10, "[..........]   0 %  row 1 of 480, 5 s left"},
      {240, 480, 5.0, 10, "[#####.....]  50 %  row 240 of 480, 5 s left"},
      {479, 480, 47.9, 10, "[#########.]  99 %  row 479 of 480, 1 s left"},
      {480, 480, 48.0, 10, "[##########] 100 %  row 480 of 480"},
      {100, 200, 90.5, 4, "[##..]  50 %  row 100 of 200, 1 min 31 s left"},
      {1, 6144, 1.0, 3, "[...]   0 %  row 1 of 6144, 1 h 42 min left"},
      {1, 1, 3.0, 2, "[##] 100 %  row 1 of 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progress_line(c.done, c.total, c.seconds, c.cells), c.line);
  }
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
