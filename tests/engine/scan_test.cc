#include "engine/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/exponent_colour.h"
#include "engine/scan_geometry.h"
#include "engine_fixture.h"
#include "platform/card/emulated_card.h"
#include "platform/card/video_bios.h"
#include "platform/os/clock.h"
#include "platform/os/stopped_time.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/prepared_engine.h"
#include "vesa/vesa.h"

namespace {

// As an answer this leaves the pixel as it was, so it is also what an empty script gives.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Point {
  float a;
  float b;
};

// A stand-in engine that records every point it is asked for and answers from a script
// (the last answer repeats), so the scan's geometry and colours can be seen directly.
std::vector<Point> asked;
// Set by a test before it renders; the index into it is the number of points asked since the last
// clear.
std::vector<float> answers;

float recording_exponent(float a, float b) {
  asked.push_back({a, b});
  if (answers.empty()) return kNaN;
  // The point is already recorded, so this is the index of the present call: with two answers, the
  // third call has i = 2 and gets answers[1].
  const std::size_t i = asked.size() - 1;
  return answers[i < answers.size() ? i : answers.size() - 1];
}

PixelColour pixel_at(int x, int y) {
  PixelColour c;
  vesa_get_pixel(x, y, c.red, c.green, c.blue);
  return c;
}

FractalParams job(long double amin, long double amax, long double bmin, long double bmax,
                  std::uint16_t cur_x = 0, std::uint16_t cur_y = 0) {
  FractalParams p;
  p.amin = amin;
  p.amax = amax;
  p.bmin = bmin;
  p.bmax = bmax;
  p.cur_x = cur_x;
  p.cur_y = cur_y;
  p.sequenz = "AB";
  p.growth_rate = 0.5f;
  p.iterations = 1;
  return p;
}

class Scan : public testing::Test {
 protected:
  void SetUp() override {
    // The card has to be in place before the mode is set, since vesa_init works through the BIOS
    // registered here.
    platform::set_video_bios(&card);
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    // Points and answers left by an earlier test would shift the indices and the script of this
    // one.
    asked.clear();
    answers.clear();
  }
  // The card is a member and dies with the fixture, so the global pointer to it must be dropped
  // first.
  void TearDown() override { platform::set_video_bios(nullptr); }

  ScanOptions options{.stand_in = &recording_exponent};
  // GoogleTest makes a new fixture for each test, so each starts on its own card, and tests may
  // expect unpainted pixels to be black.
  platform::EmulatedCard card{platform::CardSettings{}};
  testing_support::FakeConsole console;
};

// Row 0 lies at bmax and rows go towards bmin, so ordinary bounds make a rise and b fall. Equal
// bounds give a step of zero and the same rate everywhere.
struct BoundsCase {
  const char* name;
  long double amin, amax, bmin, bmax;
  int a_direction;  // sign of a(x + 1) - a(x)
  int b_direction;  // sign of b(y + 1) - b(y)
};

const BoundsCase kBoundsCases[] = {
    {"ordinary", 2.0L, 4.0L, 1.0L, 3.0L, +1, -1},
    {"reversed", 4.0L, 2.0L, 3.0L, 1.0L, -1, +1},
    {"equal", 3.3L, 3.3L, 2.7L, 2.7L, 0, 0},
};

int sign(float d) { return (d > 0) - (d < 0); }

TEST_F(Scan, FullScanVisitsEveryPixelInRowOrder) {
  for (const BoundsCase& c : kBoundsCases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    // The console's counter runs on through all the cases, so each case compares against its value
    // at the start.
    const long tests_before = console.key_tests();
    FractalParams params = job(c.amin, c.amax, c.bmin, c.bmax);
    render_picture(params, options);

    EXPECT_EQ(params.cur_x, 0);
    EXPECT_EQ(params.cur_y, 480);
    ASSERT_EQ(asked.size(), 640u * 480u);
    // One key test per pixel: the tests that press a key after n polls rely on this to stop at the
    // nth pixel.
    EXPECT_EQ(console.key_tests() - tests_before, 640 * 480);
    // Column 0 takes amin and row 0 takes bmax, both rounded to single.
    EXPECT_EQ(asked[0].a, static_cast<float>(c.amin));
    EXPECT_EQ(asked[0].b, static_cast<float>(c.bmax));
    // Only row 0 is checked for direction; the loop below holds the other rows to the same column
    // rates.
    for (std::size_t x = 1; x < 640; ++x) {
      ASSERT_EQ(sign(asked[x].a - asked[x - 1].a), c.a_direction) << "column " << x;
    }
    for (std::size_t y = 0; y < 480; ++y) {
      const std::size_t row = y * 640;
      for (std::size_t x = 0; x < 640; ++x) {
        ASSERT_EQ(asked[row + x].a, asked[x].a) << "column " << x << " row " << y;
        ASSERT_EQ(asked[row + x].b, asked[row].b) << "column " << x << " row " << y;
      }
      if (y > 0) {
        ASSERT_EQ(sign(asked[row].b - asked[row - 640].b), c.b_direction) << y;
      }
    }
    // amax and bmin themselves are never sampled.
    if (c.a_direction != 0) {
      // The last column is 639 steps of 640 from amin: for 2 to 4 that is 3.996875, not 4.
      EXPECT_NE(asked[639].a, static_cast<float>(c.amax));
      EXPECT_NE(asked[479 * 640].b, static_cast<float>(c.bmin));
    }
  }
}

TEST_F(Scan, RatesAreSteppedFromTheBounds) {
  // Steps of 2^-10 in a and -2^-9 in b are exact, so every rate is known exactly.
  FractalParams params = job(1.0L, 1.625L, 0.0625L, 1.0L, 0, 478);
  // Starting at row 478 leaves two rows, 1280 points. The steps are 0.625 / 640 = 1/1024 and
  // 0.9375 / 480 = 1/512.
  render_picture(params, options);
  ASSERT_EQ(asked.size(), 2u * 640u);
  for (std::size_t x = 0; x < 640; ++x) {
    ASSERT_EQ(asked[x].a, 1.0f + static_cast<float>(x) / 1024.0f) << x;
  }
  EXPECT_EQ(asked[0].b, 1.0f - 478 / 512.0f);
  EXPECT_EQ(asked[640].b, 1.0f - 479 / 512.0f);

  // A midpoint lands exactly on its single even when the step itself is rounded.
  asked.clear();
  params = job(2.0L, 4.0L, 1.0L, 3.0L, 320, 240);
  // The key is seen at the first poll, so only the midpoint (320, 240) is computed.
  console.press_keys_after_polls(1, "k");
  render_picture(params, options);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].a, 3.0f);
  EXPECT_EQ(asked[0].b, 2.0f);
}

// Bounds that are not singles: each rate is one rounding of an extended-precision formula, which
// in many columns and rows differs from adding rounded singles.
TEST_F(Scan, RatesAreRoundedOnceFromExtendedPrecision) {
  const long double amin = 2.1L, amax = 3.9L, bmin = 3.3L, bmax = 3.7L;
  // The steps are rounded to single here, once; the product and the sum below stay in extended
  // precision until the final cast.
  const float da = static_cast<float>((amax - amin) / 640.0L);
  const float db = static_cast<float>((bmax - bmin) / 480.0L);
  FractalParams params = job(amin, amax, bmin, bmax);
  render_picture(params, options);
  ASSERT_EQ(asked.size(), 640u * 480u);
  int differs_from_singles = 0;
  for (int x = 0; x < 640; ++x) {
    const float a = static_cast<float>(static_cast<long double>(x) * da + amin);
    ASSERT_EQ(asked[static_cast<std::size_t>(x)].a, a) << "column " << x;
    // Arithmetic binds tighter than the comparison, so this adds 1 when working in singles
    // throughout gives another rate, and 0 otherwise.
    differs_from_singles +=
        a != static_cast<float>(static_cast<float>(x) * da) + static_cast<float>(amin);
  }
  for (int y = 0; y < 480; ++y) {
    const float b = static_cast<float>(bmax - static_cast<long double>(y) * db);
    ASSERT_EQ(asked[static_cast<std::size_t>(y) * 640].b, b) << "row " << y;
    differs_from_singles +=
        b != static_cast<float>(bmax) - static_cast<float>(static_cast<float>(y) * db);
  }
  EXPECT_GT(differs_from_singles, 100) << "the bounds should tell the two ways apart";
}

TEST_F(Scan, PositionsOutsideTheGrid) {
  struct {
    std::uint16_t x, y;
    std::size_t points;
  } const cases[] = {
      {0, 480, 0},
      {5, 65535, 0},  // complete: nothing is computed
      {640, 478, 640},
      {65535, 478, 640},  // the rest of row 478 is skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    asked.clear();
    answers = {-1.0f};
    const std::uint64_t writes_before = card.write_count();
    FractalParams params = job(2.0L, 4.0L, 1.0L, 3.0L, c.x, c.y);
    params.sequenz = "ABA";
    render_picture(params, options);
    ASSERT_EQ(asked.size(), c.points);
    EXPECT_EQ(card.write_count() - writes_before, 3 * c.points);
    if (c.points > 0) {
      EXPECT_EQ(asked[0].a, 2.0f);
      EXPECT_EQ(asked[0].b, row_rate(scan_steps(params), 479));
      EXPECT_EQ(params.cur_x, 0);
      EXPECT_EQ(params.cur_y, 480);
    } else {
      EXPECT_EQ(params.cur_x, c.x);
      EXPECT_EQ(params.cur_y, c.y);
    }
  }
}

TEST_F(Scan, KeyAtTheEndOfARowKeepsThatPixelAndResumesThere) {
  answers = {-1.0f};
  FractalParams params = job(2.0L, 4.0L, 1.0L, 3.0L, 630, 100);
  console.press_keys_after_polls(10, "q");  // seen at the poll after pixel (639, 100)
  render_picture(params, options);
  // The position stays on the pixel just computed instead of moving on to (0, 101), which is why
  // the next run computes that pixel again.
  EXPECT_EQ(params.cur_x, 639);
  EXPECT_EQ(params.cur_y, 100);
  ASSERT_EQ(asked.size(), 10u);
  EXPECT_EQ(pixel_at(639, 100), (PixelColour{85, 56, 0}));
  EXPECT_EQ(pixel_at(0, 101), (PixelColour{0, 0, 0}));
  EXPECT_EQ(console.pending_input(), 0u);

  // Copied, because the clear on the next line would leave a reference into the vector dangling.
  const Point last = asked.back();
  asked.clear();
  // Three polls cover (639, 100), (0, 101) and (1, 101), so the second run crosses the row
  // boundary and stops in column 1.
  console.press_keys_after_polls(3, "q");
  render_picture(params, options);
  ASSERT_EQ(asked.size(), 3u);
  // The interrupted pixel again, then row 101 from column 0 with its own b.
  EXPECT_EQ(asked[0].a, last.a);
  EXPECT_EQ(asked[0].b, last.b);
  EXPECT_EQ(asked[1].a, 2.0f);
  EXPECT_EQ(asked[1].b, row_rate(scan_steps(params), 101));
  EXPECT_NE(asked[1].b, last.b);
  EXPECT_EQ(params.cur_x, 1);
  EXPECT_EQ(params.cur_y, 101);
  EXPECT_EQ(pixel_at(0, 101), (PixelColour{85, 56, 0}));
}

TEST_F(Scan, ProgressGivesTheTimeAndEstimatesFromThisRunsRows) {
  // A stand-in engine that takes 1 ms of the fake clock per pixel; the progress reported is
  // noted as the status line shows it.
  testing_support::FakeClock clock;
  std::vector<std::string> statuses;
  options.clock = &clock;
  options.stand_in = [&clock](float, float) {
    clock.advance(std::chrono::milliseconds(1));
    return -1.0f;
  };
  options.hooks.progress = [&statuses](const ScanProgress& progress) {
    statuses.push_back(progress_text(progress));
  };
  const struct {
    const char* name;
    std::uint16_t x, y;
    std::vector<std::string> shown;
  } cases[] = {
      {"new job",
       0,
       0,
       {"row 0 of 480, 0.0 %, 0:00 elapsed", "row 1 of 480, 0.2 %, 0:00 elapsed, about 5:07 left",
        "row 2 of 480, 0.4 %, 0:01 elapsed, about 5:06 left",
        "row 3 of 480, 0.6 %, 0:01 elapsed, about 5:05 left"}},
      // Resumed at (320, 100): only this run's pixels count, and 320 are no row's worth.
      {"resumed",
       320,
       100,
       {"row 100 of 480, 20.8 %, 0:00 elapsed", "row 101 of 480, 21.0 %, 0:00 elapsed",
        "row 102 of 480, 21.2 %, 0:00 elapsed, about 4:02 left",
        "row 103 of 480, 21.5 %, 0:01 elapsed, about 4:01 left"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    statuses.clear();
    FractalParams params = job(2.0L, 4.0L, 1.0L, 3.0L, c.x, c.y);
    console.press_keys_after_polls(640 * 3 - c.x + 5, "q");  // early in the fourth row
    render_picture(params, options);
    EXPECT_EQ(statuses, c.shown);
  }
}

// Suspended for an hour in the middle of a row (the suspend's handler and SIGCONT played on the
// fake clock), or stopped with SIGSTOP, which no handler sees, at the start of a row: the scan's
// run clock leaves the stop out, and the status shows what it shows without it. A clock that
// counts the stop shows another elapsed time and estimate.
TEST_F(Scan, ASuspendsTimeIsLeftOutOfTheElapsedTimeAndTheEstimate) {
  enum class Stop { kNone, kSuspend, kSigstop };
  const auto statuses_of = [this](Stop stop, bool run_clock) {
    testing_support::FakeClock clock;
    platform::StoppedTime stopped;
    platform::RunClock run(clock, stopped);
    std::vector<std::string> statuses;
    long pixels = 0;
    options.clock = run_clock ? static_cast<platform::MonotonicClock*>(&run) : &clock;
    options.stand_in = [&](float, float) {
      ++pixels;
      if (stop == Stop::kSuspend && pixels == 640 + 100) {
        stopped.suspend_begins(clock.now());
        clock.advance(std::chrono::hours(1));
        stopped.continued(clock.now());
      } else if (stop == Stop::kSigstop && pixels == 2 * 640 + 1) {
        clock.advance(std::chrono::hours(1));
        stopped.continued(clock.now());
      }
      clock.advance(std::chrono::milliseconds(1));
      return -1.0f;
    };
    options.hooks.progress = [&statuses](const ScanProgress& progress) {
      statuses.push_back(progress_text(progress));
    };
    FractalParams params = job(2.0L, 4.0L, 1.0L, 3.0L);
    console.press_keys_after_polls(640 * 3 + 5, "q");  // early in the fourth row
    render_picture(params, options);
    return statuses;
  };
  const std::vector<std::string> unstopped = statuses_of(Stop::kNone, true);
  EXPECT_EQ(unstopped.back(), "row 3 of 480, 0.6 %, 0:01 elapsed, about 5:05 left");
  EXPECT_EQ(statuses_of(Stop::kSuspend, true), unstopped);
  EXPECT_EQ(statuses_of(Stop::kSigstop, true), unstopped);
  EXPECT_EQ(statuses_of(Stop::kSuspend, false).back(),
            "row 3 of 480, 0.6 %, 1:00:01 elapsed, about 159:05:05 left");
}

// With the worker threads, the share of their work tells the time left, not the rows: resumed
// where ten rows whose rates lie past 4 (every point goes to the literal engine, many times
// as slow) come before rows of the usual kind, the ten rows are a large share of the work.
TEST_F(Scan, WithWorkersTheEstimateFollowsTheWorkOfTheRows) {
  options = {.log_table = &engine_test::filled_log_table(), .threads = 2};
  std::vector<ScanProgress> seen;
  options.hooks.progress = [&seen](const ScanProgress& progress) { seen.push_back(progress); };
  // b falls from 4.2 at the top to 3.8: rows above 240 lie past 4.
  FractalParams params = job(3.0L, 3.5L, 3.8L, 4.2L, 0, 230);
  render_picture(params, options);
  ASSERT_EQ(params.cur_y, kPictureHeight);
  ASSERT_EQ(seen.size(), kPictureHeight - 230 + 1u);
  // Some twenty rows on the sample rows are in: the other worker may still be on the last of
  // them when the scan gets there, so the first estimate from row 250 on counts, if it comes
  // by row 270.
  const auto first_told = std::find_if(
      seen.begin() + 20, seen.end(), [](const ScanProgress& p) { return p.work_done.has_value(); });
  ASSERT_NE(first_told, seen.end());
  EXPECT_LE(first_told->row, 270);
  // The rows alone would say 20 to 40 of 250.
  EXPECT_GT(*first_told->work_done, 0.25);
  EXPECT_LT(*first_told->work_done, 0.9);
  EXPECT_EQ(seen.back().work_done, 1.0);
}

TEST_F(Scan, EveryWaitingKeyIsConsumed) {
  // A function key arrives as two characters, the first of them zero. The strings are given their
  // lengths because a plain literal would end at that zero.
  struct {
    const char* name;
    std::string keys;
  } const cases[] = {{"one key", "x"},
                     {"function key", std::string("\0;", 2)},
                     {"several", std::string("ab\0Dc", 5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    const long read_before = console.keys_read();
    FractalParams params = job(2.0L, 4.0L, 1.0L, 3.0L, 7, 9);
    // Three polls from column 7 compute columns 7, 8 and 9, and the scan stops on the last of
    // them.
    console.press_keys_after_polls(3, c.keys);
    render_picture(params, options);
    EXPECT_EQ(params.cur_x, 9);
    EXPECT_EQ(params.cur_y, 9);
    EXPECT_EQ(asked.size(), 3u);
    // Both characters of a function key must be read, or the second would be left over as a key of
    // its own.
    EXPECT_EQ(console.keys_read() - read_before, static_cast<long>(c.keys.size()));
    EXPECT_EQ(console.pending_input(), 0u);
  }
}

// The key test comes after the pixel, so even a key already waiting lets one pixel through, and
// the position does not move.
TEST_F(Scan, KeyWaitingBeforeTheScanStopsAfterOnePixel) {
  console.add_input("z");
  FractalParams params = job(2.0L, 4.0L, 1.0L, 3.0L, 12, 34);
  render_picture(params, options);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(params.cur_x, 12);
  EXPECT_EQ(params.cur_y, 34);
}

TEST_F(Scan, ColoursReachTheScreenAndUndrawnPixelsKeepTheirColour) {
  // A colour other than black is laid down first, since -2.0 is painted black and could not
  // otherwise be told from a pixel left alone.
  for (int x = 632; x < 640; ++x) vesa_put_pixel(x, 479, 9, 8, 7);
  const PixelColour kept{9, 8, 7};
  // One answer for each column from 632 to 639. Too large a value, NaN and infinity paint nothing;
  // 0.5 gives {12, 0, 25} and 2.0 gives {51, 0, 102}.
  answers = {-2.0f, -1.0f, 0.5f, 5.0f, kNaN, -0.5f, std::numeric_limits<float>::infinity(), 2.0f};
  FractalParams params = job(2.0L, 4.0L, 1.0L, 3.0L, 632, 479);
  render_picture(params, options);
  const PixelColour expected[] = {{0, 0, 0}, {85, 56, 0},   {12, 0, 25}, kept,
                                  kept,      {170, 112, 0}, kept,        {51, 0, 102}};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(pixel_at(632 + i, 479), expected[i]) << "column " << 632 + i;
  EXPECT_EQ(pixel_at(631, 479), (PixelColour{0, 0, 0})) << "before the start nothing is written";
}

TEST_F(Scan, DefaultEngineIsTheExponentOfThePoint) {
  options = {.log_table = &engine_test::filled_log_table()};
  FractalParams params = job(2.5L, 4.0L, 2.0L, 4.0L, 600, 479);
  params.sequenz = "AABAB";
  params.iterations = 20;
  engine_test::use_settings("B", 0.1f, 1);  // the scan must make its own settings
  render_picture(params, options);
  EXPECT_EQ(params.cur_y, 480);

  // The direct calls below read the current settings, so these are set by hand to the job's values
  // rather than taken from what the scan left.
  engine_test::use_settings("AABAB", 0.5f, 20);
  const ScanSteps steps = scan_steps(params);
  int coloured = 0;
  for (std::uint16_t x = 600; x < 640; ++x) {
    PixelColour expected;
    // A point without a colour must show the black of the fresh card, so the expectation is reset
    // to it.
    if (!colour_of_exponent(lyapunov_exponent(column_rate(steps, x), row_rate(steps, 479)),
                            expected)) {
      expected = {};
    }
    coloured += !(expected == PixelColour{});
    EXPECT_EQ(pixel_at(x, 479), expected) << "column " << x;
  }
  EXPECT_GT(coloured, 10) << "the fixture should show colours, not only black";
}

}  // namespace
