/*
 * Checks the text that tells a user how a run ended, and the quoting that makes the suggested
 * command fit to paste into a shell. A job's state is judged from its saved position alone.
 */
#include "job/run_outcome.h"

#include <gtest/gtest.h>

namespace {

FractalParams at(std::uint16_t x, std::uint16_t y) {
  FractalParams params;
  params.cur_x = x;
  params.cur_y = y;
  return params;
}

// A job is complete once cur_y reaches 480, whatever the column; at row 479, column 639 it still
// counts as stopped. The job name is quoted only inside the command, not in front of the colon.
TEST(RunOutcome, SaysWhetherTheJobIsCompleteOrWhereItGoesOn) {
  const struct {
    const char* job;
    FractalParams params;
    const char* outcome;
    const char* line;
  } cases[] = {
      {"sample", at(0, 480), "complete", "sample: complete"},
      {"sample", at(7, 500), "complete", "sample: complete"},
      {"sample", at(12, 137), "stopped at row 137, column 12",
       "sample: stopped at row 137, column 12; to go on: lyapunov sample"},
      {"sample", at(0, 0), "stopped at row 0, column 0",
       "sample: stopped at row 0, column 0; to go on: lyapunov sample"},
      {"sample", at(639, 479), "stopped at row 479, column 639",
       "sample: stopped at row 479, column 639; to go on: lyapunov sample"},
      {"my job", at(1, 2), "stopped at row 2, column 1",
       "my job: stopped at row 2, column 1; to go on: lyapunov 'my job'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(job_outcome(c.params), c.outcome);
    EXPECT_EQ(end_of_run_line(c.job, c.params), c.line);
  }
}

TEST(ShellWord, QuotesWhatTheShellWouldNotTakeLiterally) {
  // Inside single quotes only the quote itself needs care: it's closes the quotes, adds \' and
  // opens them again. An empty text needs '' or the argument would vanish.
  const struct {
    const char* text;
    const char* word;
  } cases[] = {
      {"sample", "sample"},
      {"dir/job-2.x_1", "dir/job-2.x_1"},
      {"", "''"},
      {"my job", "'my job'"},
      {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"},
      {"a;b", "'a;b'"},
      {"*", "'*'"},
      {"~x", "'~x'"},
      {"back\\slash", "'back\\slash'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shell_word(c.text), c.word);
  }
}

}  // namespace
