/*
 * Checks the clock-style duration and the progress line of a scan against tables of exact strings.
 * The progress line comes from a snapshot of three values: the row reached, the index of the pixel
 * where this run began and the time elapsed. No clock or scan is therefore needed here.
 */
#include "engine/scan_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Minutes are padded to two digits only after an hour, as in 1:02:03 for 3723 s, and a negative
// duration reads as zero.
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

// The percentage covers the whole picture. Elapsed time is cut to whole seconds, 12.5 s giving
// 0:12, while the estimate is rounded, 306.56 s giving 5:07.
TEST(ProgressText, GivesTheEstimateFromThisRunsRowsOnceARowsWorthIsDone) {
  const struct {
    const char* name;
    ScanProgress progress;
    const char* text;
  } cases[] = {
      {"at the start", {0, 0, milliseconds(0)}, "row 0 of 480, 0.0 %, 0:00 elapsed"},
      {"one row done",
       {1, 0, milliseconds(640)},
       // 479 rows left at 0.64 s each: 306.56 s
       "row 1 of 480, 0.2 %, 0:00 elapsed, about 5:07 left"},
      {"the example",
       {137, 0, milliseconds(12'500)},
       // 343 rows left at 12.5 / 137 s each: 31.3 s
       "row 137 of 480, 28.5 %, 0:12 elapsed, about 0:31 left"},
      {"the last row",
       {479, 0, seconds(479)},
       "row 479 of 480, 99.8 %, 7:59 elapsed, about 0:01 left"},
      {"complete", {480, 0, seconds(4000)}, "row 480 of 480, 100.0 %, 1:06:40 elapsed"},
      // Resumed at row 100, column 320: only the pixels of this run count.
      {"resumed, less than a row done",
       {101, 100 * 640 + 320, milliseconds(320)},
       "row 101 of 480, 21.0 %, 0:00 elapsed"},
      {"resumed, a row and a half done",
       {102, 100 * 640 + 320, milliseconds(960)},
       // 378 rows left, 960 pixels in 0.96 s: 241.92 s
       "row 102 of 480, 21.2 %, 0:00 elapsed, about 4:02 left"},
      {"resumed at the start of a row",
       {300, 200 * 640, seconds(100)},
       "row 300 of 480, 62.5 %, 1:40 elapsed, about 3:00 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(progress_text(c.progress), c.text);
  }
}

}  // namespace
