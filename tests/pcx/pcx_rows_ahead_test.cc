// Rows coded ahead: a save that takes them writes the very file a save without them writes,
// rows that changed after they were coded are coded afresh, and only finished rows are coded.
#include "pcx/pcx_rows_ahead.h"

#include <gtest/gtest.h>

#include <string>

#include "pcx/pcx.h"
#include "pcx_test_helpers.h"
#include "support/failure_text.h"
#include "support/fake_heap.h"
#include "support/memory_file_system.h"
#include "vesa/vesa.h"

namespace {

using namespace pcx_testing;
using testing_support::failure_text;

class RowsAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    paint(kFullScreen, fixture_colour);
  }

  // The file of the screen as it is now, saved without anything coded ahead. The save's row
  // marks are painted over again, so that the screen is as before.
  std::string plain_save(const Rect& rect) {
    const std::vector<Rgb> before = read_screen(rect);
    pcx_save(rect.x1, rect.y1, rect.x2, rect.y2, "PLAIN.pcx");
    std::size_t i = 0;
    paint(rect, [&](int, int) { return before[i++]; });
    return files.contents("PLAIN.pcx");
  }

  void code_rows_ahead(std::uint16_t finished_rows) {
    while (rows.code_row_ahead(finished_rows)) {
    }
  }

  PcxRowsAhead rows;

  testing_support::FakeHeap heap;
  testing_support::MemoryFileSystem files;
};

TEST_F(RowsAheadTest, ASaveWithRowsCodedAheadWritesTheSameFile) {
  const std::string expected = plain_save(kFullScreen);
  for (const std::uint16_t finished : {std::uint16_t{1}, std::uint16_t{200}, std::uint16_t{480}}) {
    SCOPED_TRACE(finished);
    paint(kFullScreen, fixture_colour);
    rows.forget();
    code_rows_ahead(finished);
    ASSERT_EQ(failure_text(pcx_save(0, 0, 639, 479, "AHEAD.pcx", &rows)), "");
    EXPECT_TRUE(files.contents("AHEAD.pcx") == expected);
  }
}

TEST_F(RowsAheadTest, RowsThatChangedAfterwardsAreCodedAfresh) {
  // One pixel in each of a few rows, at either end and in the middle of the row.
  const auto change_the_screen = [] {
    vesa_put_pixel(0, 0, 1, 2, 3);
    vesa_put_pixel(639, 100, 0xC7, 0xC7, 0xC7);
    vesa_put_pixel(320, 479, 0, 0, 0);
  };
  change_the_screen();
  const std::string expected = plain_save(kFullScreen);

  paint(kFullScreen, fixture_colour);
  code_rows_ahead(480);
  change_the_screen();
  pcx_save(0, 0, 639, 479, "AHEAD.pcx", &rows);
  EXPECT_TRUE(files.contents("AHEAD.pcx") == expected);
}

TEST_F(RowsAheadTest, OnlyFinishedRowsAreCodedOneAtATimeAndAtMostTheScreen) {
  EXPECT_FALSE(rows.code_row_ahead(0));
  EXPECT_TRUE(rows.code_row_ahead(2));
  EXPECT_TRUE(rows.code_row_ahead(2));
  EXPECT_FALSE(rows.code_row_ahead(2));
  code_rows_ahead(1000);
  EXPECT_FALSE(rows.code_row_ahead(1000));
  // Forgotten, they are coded from the first row again.
  rows.forget();
  EXPECT_TRUE(rows.code_row_ahead(1));
  EXPECT_FALSE(rows.code_row_ahead(1));
  // The rows are coded in a buffer of their own: no picture buffer is taken from the heap.
  EXPECT_EQ(heap.allocations(), 0);
}

TEST_F(RowsAheadTest, APartOfTheScreenIsCodedAsAlways) {
  code_rows_ahead(480);
  for (const Rect& rect :
       {Rect{1, 0, 639, 479}, Rect{0, 5, 638, 9}, Rect{0, 5, 639, 9}, Rect{100, 100, 200, 101}}) {
    SCOPED_TRACE(testing::Message()
                 << rect.x1 << "," << rect.y1 << " to " << rect.x2 << "," << rect.y2);
    const std::string expected = plain_save(rect);
    code_rows_ahead(480);
    pcx_save(rect.x1, rect.y1, rect.x2, rect.y2, "PART.pcx", &rows);
    EXPECT_TRUE(files.contents("PART.pcx") == expected);
  }
}

}  // namespace
