/*
 * Checks the text of the scan's status line as plain strings, with no clock or scan running. One
 * table covers durations alone, the other whole lines in which such durations appear as time
 * elapsed and time left.
 */
#include "engine/scan_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Hours appear only from 3600 s on, and minutes are padded only behind them: 3723 s is 1 h, 2 min,
// 3 s. A negative duration shows as zero.
TEST(DurationText, ShowsWholeSecondsAsAClockDoes) {
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {
      {0, "0:00"},     {7, "0:07"},       {59, "0:59"},      {60, "1:00"},        {754, "12:34"},
      {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}, {36000, "10:00:00"}, {-5, "0:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(duration_text(seconds(c.seconds)), c.text);
  }
}

// Time left is elapsed * (1 - share) / share: 10 s at 0.001 gives 9990 s, or 2:46:30. Elapsed time
// is cut to whole seconds, so 12.5 s shows 0:12. A share of zero or a complete picture gives no
// estimate.
TEST(ProgressText, GivesTheTimeLeftFromTheShareOfWorkDoneOnceItIsKnown) {
  const struct {
    const char* name;
    // Row, elapsed time, share of work; leaving out the third means not known.
    ScanProgress progress;
    const char* text;
  } cases[] = {
      {"at the start", {0, milliseconds(0)}, "row 0 of 480, 0.0 %, 0:00 elapsed"},
      {"the share not known yet",
       {137, milliseconds(12'500)},
       "row 137 of 480, 28.5 %, 0:12 elapsed"},
      // Three quarters of the work left: 37.5 s, to the nearest second.
      {"a quarter of the work done",
       {137, milliseconds(12'500), 0.25},
       "row 137 of 480, 28.5 %, 0:12 elapsed, about 0:38 left"},
      // The rows still to come are cheap: far less left than the rows would say.
      {"the costly rows behind",
       {300, seconds(100), 0.9},
       "row 300 of 480, 62.5 %, 1:40 elapsed, about 0:11 left"},
      {"an hour and more",
       {1, seconds(10), 0.001},
       "row 1 of 480, 0.2 %, 0:10 elapsed, about 2:46:30 left"},
      {"nothing done yet", {0, seconds(3), 0.0}, "row 0 of 480, 0.0 %, 0:03 elapsed"},
      {"all the work done, the pixels not all written",
       {479, seconds(479), 1.0},
       "row 479 of 480, 99.8 %, 7:59 elapsed, about 0:00 left"},
      {"complete", {480, seconds(4000), 1.0}, "row 480 of 480, 100.0 %, 1:06:40 elapsed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(progress_text(c.progress), c.text);
  }
}

}  // namespace
