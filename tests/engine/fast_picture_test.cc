// Whole scans with the worker threads against the literal engine: the same screen, and the same
// record when a key stops the scan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/exponent_colour.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/row_computer.h"
#include "engine/scan.h"
#include "engine/scan_geometry.h"
#include "engine_fixture.h"
#include "picture_fixture.h"
#include "platform/card/emulated_card.h"
#include "platform/card/video_bios.h"
#include "support/fake_console.h"
#include "support/prepared_engine.h"
#include "vesa/vesa.h"

namespace {

using engine_test::first_difference;
using engine_test::params_of;
using engine_test::PictureJob;
using engine_test::read_screen;
using engine_test::Screen;
using engine_test::use_settings;

class FastPicture : public testing::Test {
 protected:
  void SetUp() override {
    platform::set_video_bios(&card);
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    engine_test::filled_log_table();
    use_log_table(&engine_test::filled_log_table());
  }
  void TearDown() override { platform::set_video_bios(nullptr); }

  void clear_screen() { ASSERT_TRUE(vesa_init(kMode640x480TrueColour)); }

  // The screen the literal scan leaves from a cleared screen, computed on a few threads.
  Screen literal_screen(const FractalParams& params) {
    use_settings(params.sequenz, params.growth_rate, params.iterations);
    const ScanSteps steps = scan_steps(params);
    std::vector<float> exponents(std::size_t{kPictureWidth} * kPictureHeight);
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t) {
      pool.emplace_back([&, t] {
        for (int y = t; y < kPictureHeight; y += 4) {
          const float b = row_rate(steps, static_cast<std::uint16_t>(y));
          for (int x = 0; x < kPictureWidth; ++x) {
            exponents[std::size_t(y) * kPictureWidth + std::size_t(x)] =
                lyapunov_exponent(column_rate(steps, static_cast<std::uint16_t>(x)), b);
          }
        }
      });
    }
    for (auto& thread : pool) thread.join();
    Screen screen;
    screen.pixels.resize(exponents.size());  // black where no pixel is written
    for (std::size_t i = 0; i < exponents.size(); ++i) {
      colour_of_exponent(exponents[i], screen.pixels[i]);
    }
    return screen;
  }

  // Runs the scan with the given options (by default the worker threads) and the filled table
  // from a cleared screen, a key arriving after `polls` key tests (none if negative).
  Screen scan(FractalParams& params, ScanOptions options, long polls) {
    clear_screen();
    options.log_table = &engine_test::filled_log_table();
    if (polls >= 0) console.press_keys_after_polls(polls, "q");
    render_picture(params, options);
    return read_screen();
  }

  platform::EmulatedCard card{platform::CardSettings{}};
  testing_support::FakeConsole console;
};

const PictureJob kFullPictures[] = {
    // Across the whole domain: orbits that die out (r < 1), zero rates, b = 4 on the top row.
    {"whole_domain", 0.0L, 4.0L, 0.0L, 4.0L, "ABBA", 0.25f, 1},
    // Past the domain on every side: escaping orbits, negative rates.
    {"beyond_domain", -1.0L, 5.0L, 2.5L, 4.5L, "aab", 0.5f, 2},
};

TEST_F(FastPicture, FullPicturesEqualTheLiteralScan) {
  for (const PictureJob& job : kFullPictures) {
    SCOPED_TRACE(job.name);
    FractalParams params = params_of(job);
    const Screen expected = literal_screen(params);
    const Screen got = scan(params, {}, -1);
    EXPECT_EQ(params.cur_x, 0);
    EXPECT_EQ(params.cur_y, kPictureHeight);
    EXPECT_TRUE(got == expected) << "first difference at " << first_difference(got, expected);
  }
}

// Idle work that checks what it is told: the rows it may take as finished show their final
// pixels already, and their number never goes back.
struct IdleRecord {
  const Screen* expected = nullptr;
  int calls = 0;
  int unfinished_rows_seen = 0;
  int finished_rows = 0;
  bool never_went_back = true;
} idle_record;

bool check_finished_rows(std::uint16_t finished_rows) {
  IdleRecord& r = idle_record;
  ++r.calls;
  if (finished_rows < r.finished_rows) r.never_went_back = false;
  r.finished_rows = finished_rows;
  if (finished_rows > 0) {
    const int y = finished_rows - 1;
    for (int x = 0; x < kPictureWidth; ++x) {
      PixelColour c;
      vesa_get_pixel(x, y, c.red, c.green, c.blue);
      if (!(c == r.expected->pixels[std::size_t(y) * kPictureWidth + std::size_t(x)])) {
        ++r.unfinished_rows_seen;
        break;
      }
    }
  }
  return false;
}

TEST_F(FastPicture, IdleWorkSeesOnlyFinishedRowsAndLeavesThePictureAlone) {
  FractalParams params = params_of(kFullPictures[0]);
  const Screen expected = literal_screen(params);
  idle_record = IdleRecord{&expected};
  const Screen got = scan(params, {.hooks = {.idle_work = &check_finished_rows}}, -1);
  EXPECT_TRUE(got == expected) << "first difference at " << first_difference(got, expected);
  EXPECT_GT(idle_record.calls, 0);  // the scan waits for its first row at least
  EXPECT_EQ(idle_record.unfinished_rows_seen, 0);
  EXPECT_TRUE(idle_record.never_went_back);
  EXPECT_LE(idle_record.finished_rows, kPictureHeight);
}

struct StopCase {
  const char* name;
  std::uint16_t cur_x, cur_y;
  long polls;  // key tests before the key arrives
};

// The sample rectangle; keys early, late in a row, across a row end, and on a resumed job.
const StopCase kStopCases[] = {
    {"first_pixel", 0, 0, 0},
    {"within_first_row", 0, 0, 333},
    {"last_pixel_of_a_row", 0, 0, 640 * 2 - 1},
    {"resumed_at_row_end", 639, 3, 700},
    {"resumed_past_row_end", 700, 5, 10},
    {"resumed_on_last_row", 100, 479, 600},
};

TEST_F(FastPicture, KeyStopsBothScansAtTheSamePixel) {
  const PictureJob sample{"sample", 2.5L, 3.4L, 3.4L, 4.0L, "AB", 0.5f, 40};
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.name);
    FractalParams literal_params = params_of(sample, c.cur_x, c.cur_y);
    const long tests_at_start = console.key_tests();
    const Screen expected = scan(
        literal_params,
        {.stand_in = literal_stand_in(literal_params, engine_test::filled_log_table())}, c.polls);
    const long literal_tests = console.key_tests() - tests_at_start;
    FractalParams fast_params = params_of(sample, c.cur_x, c.cur_y);
    const Screen got = scan(fast_params, {}, c.polls);
    EXPECT_EQ(fast_params, literal_params);
    EXPECT_EQ(console.key_tests() - tests_at_start - literal_tests, literal_tests)
        << "one key test per pixel, as in the literal scan";
    EXPECT_EQ(console.pending_input(), 0u);
    EXPECT_TRUE(got == expected) << "first difference at " << first_difference(got, expected);
  }
}

// A key during a heavy job: the scan does not wait for the workers to finish the row of its next
// pixel, whose orbits take seconds, but has that pixel computed at once and stops on it, as the
// key test after it finds the key. The record and the screen are those of a key at that pixel.
TEST_F(FastPicture, KeyDuringAHeavyRowStopsTheScanOnItsNextPixel) {
  const PictureJob heavy{"heavy", 2.5L, 3.4L, 3.4L, 4.0L, "ABBABAABBAABABBABAAB", 0.5f, 65535};
  struct Start {
    std::uint16_t x, y;
  };
  // Rows near the top, where the orbits are chaotic: lower down they reach short cycles, which
  // the kernels finish at once, and the row comes before the scan has waited long.
  for (const Start start : {Start{0, 0}, Start{333, 47}, Start{640, 17}}) {
    SCOPED_TRACE(testing::Message() << "from (" << start.x << ", " << start.y << ")");
    FractalParams params = params_of(heavy, start.x, start.y);
    clear_screen();
    const long tests_before = console.key_tests();
    const long looks_before = console.looks_for_key();
    console.add_input("q");
    render_picture(params, {.log_table = &engine_test::filled_log_table()});
    // The position past a row's end goes on at the next row's start.
    const std::uint16_t x = start.x < kPictureWidth ? start.x : 0;
    const std::uint16_t y = start.x < kPictureWidth ? start.y : start.y + 1;
    EXPECT_EQ(params.cur_x, x);
    EXPECT_EQ(params.cur_y, y);
    // The key test after the pixel, and the one that finds no more keys to take.
    EXPECT_EQ(console.key_tests() - tests_before, 2);
    EXPECT_GT(console.looks_for_key() - looks_before, 0) << "the scan did not look while it waited";
    EXPECT_EQ(console.pending_input(), 0u);

    Screen expected;
    expected.pixels.resize(std::size_t{kPictureWidth} * kPictureHeight);
    const ScanSteps steps = scan_steps(params);
    prepare_exponent_settings(params);
    colour_of_exponent(lyapunov_exponent(column_rate(steps, x), row_rate(steps, y)),
                       expected.pixels[std::size_t{y} * kPictureWidth + x]);
    const Screen got = read_screen();
    EXPECT_TRUE(got == expected) << "first difference at " << first_difference(got, expected);
  }
}

TEST_F(FastPicture, ScanThatStartsPastTheLastRowWritesNothing) {
  FractalParams params = params_of(kFullPictures[0], 5, kPictureHeight);
  const Screen before = read_screen();
  EXPECT_TRUE(scan(params, {}, -1) == before);
  EXPECT_EQ(params.cur_x, 5);
  EXPECT_EQ(params.cur_y, kPictureHeight);
}

// The row computer by itself: every pixel from a resumed position equals the literal engine's
// under the job's settings, for one thread and several, and a stop halfway leaves it ready to
// start again.
TEST(RowComputer, ResumedPixelsEqualTheLiteralEngineOnAnyThreadCount) {
  use_settings("BAABA", 0.3f, 3);
  const ExponentSettings settings = current_exponent_settings();
  const LogTable& table = engine_test::filled_log_table();
  const fast::FastJob job = fast::make_fast_job(settings, table);
  // Other settings for lyapunov_exponent: the row computer must read its job alone.
  use_settings("A", 0.9f, 1);
  const auto literal = [&](float a, float b) { return literal_exponent(settings, table, a, b); };
  FractalParams params = params_of(kFullPictures[1]);
  const ScanSteps steps = scan_steps(params);
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    fast::RowComputer rows(threads);
    rows.start(job, steps, 600, 470);
    // Stopped early and started again elsewhere: nothing of the first run may show.
    EXPECT_EQ(engine_test::bits_of(rows.exponent(600, 470)),
              engine_test::bits_of(literal(column_rate(steps, 600), row_rate(steps, 470))));
    rows.stop();
    // Work is handed out in pieces of rows: starts inside a piece, on a piece's first column,
    // on the row's last column and past it (the next row's start).
    struct Start {
      std::uint16_t x, y;
    };
    constexpr std::uint16_t piece = fast::RowComputer::kPieceWidth;
    for (const Start start : {Start{17, 476}, Start{piece, 477}, Start{piece + 13, 478},
                              Start{639, 477}, Start{640, 478}}) {
      SCOPED_TRACE(testing::Message() << "from (" << start.x << ", " << start.y << ")");
      rows.start(job, steps, start.x, start.y);
      const std::uint16_t first_y = start.x < kPictureWidth ? start.y : start.y + 1;
      for (std::uint16_t y = first_y; y < kPictureHeight; ++y) {
        const float b = row_rate(steps, y);
        for (std::uint16_t x = y == start.y ? start.x : 0; x < kPictureWidth; ++x) {
          const float expected = literal(column_rate(steps, x), b);
          const float got = rows.exponent(x, y);
          ASSERT_EQ(engine_test::bits_of(got), engine_test::bits_of(expected))
              << "pixel (" << x << ", " << y << ")";
        }
      }
      rows.stop();
    }
  }
}

}  // namespace
