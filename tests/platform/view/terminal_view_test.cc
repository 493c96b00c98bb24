/*
 * Checks how a 640 by 480 picture in display memory becomes terminal text, with two picture
 * samples stacked in one character cell and a status line on the bottom row. The rendering tests
 * fill a CardMemory, hand its image to the renderer and mostly replay the text on a
 * TerminalScreen, so that they judge the cells a user would see. Expected positions at reduced
 * sizes come from terminal_layout and sample_span, which have tests of their own here.
 * TerminalPainter keeps state from frame to frame, so its outputs must be fed to one screen in the
 * order they were produced.
 */
#include "platform/view/terminal_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/sample_averages.h"
#include "support/terminal_screen.h"

namespace platform {
namespace {

using testing_support::CellColour;
using testing_support::ScreenCell;
using testing_support::TerminalScreen;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The foreground colour paints the upper half of this character and the background the lower half,
// which is how one cell carries two samples.
constexpr std::string_view kUpperHalfBlock = "\xE2\x96\x80";

// Display memory with the card's layout: three bytes per pixel, blue first, rows `pitch` apart.
class CardMemory {
 public:
  // The default pitch is 640 * 3 = 1920 bytes, so rows touch; a larger pitch leaves unused bytes
  // after each row. The vector starts zeroed, so memory that is never filled is black.
  explicit CardMemory(std::size_t pitch = 1920) : pitch_(pitch), bytes_(pitch * kHeight) {}

  // There is no range check: x must be below kWidth and y below kHeight. With a pitch of 1920,
  // pixel (2, 1) starts at byte 2 * 3 + 1920 = 1926.
  void set(int x, int y, CellColour colour) {
    std::uint8_t* pixel =
        &bytes_[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(y) * pitch_];
    pixel[0] = static_cast<std::uint8_t>(colour.blue);
    pixel[1] = static_cast<std::uint8_t>(colour.green);
    pixel[2] = static_cast<std::uint8_t>(colour.red);
  }
  template <typename ColourOf>
  void fill(ColourOf colour_of) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) set(x, y, colour_of(x, y));
  }
  // The image is built on the address of bytes_, so the CardMemory has to stay alive while the
  // image is being rendered.
  FrameImage image() const { return {bytes_.data(), bytes_.size(), pitch_, kWidth, kHeight}; }
  FrameImage first_rows(int rows) const {
    FrameImage shortened = image();
    // Only the byte count shrinks; the image still claims kHeight rows. With 10 rows at the
    // default pitch, 19200 bytes are declared, and rows 10 to 479 lie beyond them.
    shortened.memory_bytes = static_cast<std::size_t>(rows) * pitch_;
    return shortened;
  }

 private:
  std::size_t pitch_;
  std::vector<std::uint8_t> bytes_;
};

// Every pixel a colour of its own, from which its position can be read back.
CellColour unique_colour(int x, int y) {
  // Red and green hold the low eight bits of x and y, and blue holds the bits above them: x >> 8
  // is at most 2 and takes two bits, y >> 8 is at most 1 and takes the next. Pixel (639, 479)
  // gives {127, 223, 134}. The 0x80 keeps every colour different from the black of unfilled
  // memory.
  return {x & 0xFF, y & 0xFF, 0x80 | (x >> 8) | ((y >> 8) << 2)};
}
// The screen gets the same size as the frame, since cursor positions in the text are meant for a
// terminal of exactly that size.
TerminalScreen screen_after(const FrameImage& image, TerminalSize size, std::string_view status) {
  TerminalScreen screen(size.columns, size.rows);
  screen.feed(render_terminal_frame(image, size, status));
  return screen;
}

TEST(TerminalLayout, FitsThePictureAboveTheStatusLineKeepingItsShape) {
  struct Case {
    TerminalSize size;
    // Here pixel_rows counts samples, two to a text line, so it is even in every case; status_row
    // counts text lines from zero.
    int left, columns, pixel_rows, status_row;
  };
  // In the first case 23 lines remain above the status, giving 46 sample rows. Keeping the shape
  // allows 46 * 640 / 480 = 61.3 columns, cut to 61, and (80 - 61) / 2 leaves 9 free columns on
  // the left.
  const Case cases[] = {
      {{80, 24}, 9, 61, 46, 23},          // the rows limit: 46 sample rows, 61 columns, centred
      {{200, 50}, 35, 130, 98, 49},       // wide terminal
      {{40, 100}, 0, 40, 30, 99},         // the columns limit
      {{41, 100}, 0, 41, 30, 99},         // 30.75 sample rows: whole text lines only
      {{7, 100}, 0, 7, 4, 99},            // 5.25 sample rows: two text lines
      {{1000, 400}, 180, 640, 480, 399},  // never enlarged
      {{640, 241}, 0, 640, 480, 240},     // exactly one sample per pixel
      {{80, 1}, 0, 0, 0, 0},              // only the status line
      {{0, 24}, 0, 0, 0, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
    const TerminalLayout layout = terminal_layout(c.size, kWidth, kHeight);
    EXPECT_EQ(layout.left, c.left);
    EXPECT_EQ(layout.picture_columns, c.columns);
    EXPECT_EQ(layout.picture_pixel_rows, c.pixel_rows);
    EXPECT_EQ(layout.status_row, c.status_row);
  }
}

TEST(TerminalFrame, AtFullSizeEachCellShowsItsTwoPixelsUpperAsForeground) {
  // The second pitch leaves 640 spare bytes per row, so a renderer that took width * 3 as the row
  // distance would read wrong pixels from row 1 on.
  for (const std::size_t pitch : {1920u, 2560u}) {
    SCOPED_TRACE("pitch " + std::to_string(pitch));
    CardMemory memory(pitch);
    memory.fill(unique_colour);
    // 240 picture lines hold 480 samples and one more line holds the status, so nothing is scaled
    // and exact colours can be expected.
    const TerminalSize size{640, 241};
    const TerminalScreen screen = screen_after(memory.image(), size, "row 137 of 480, 28.5 %");
    int wrong_cells = 0;
    for (int line = 0; line < 240; ++line) {
      for (int column = 0; column < 640; ++column) {
        const auto& cell = screen.cell(line, column);
        const bool right = cell.text == kUpperHalfBlock &&
                           cell.foreground == unique_colour(column, 2 * line) &&
                           cell.background == unique_colour(column, 2 * line + 1);
        // The counter rises only for wrong cells, and just the first is reported with its
        // position; otherwise one mistake could print 153600 failures.
        if (!right && wrong_cells++ == 0)
          ADD_FAILURE() << "first wrong cell: line " << line << ", column " << column;
      }
    }
    EXPECT_EQ(wrong_cells, 0);
    EXPECT_EQ(screen.row_text(240), "row 137 of 480, 28.5 %");
  }
}

TEST(TerminalFrame, KnownColoursAppearAsTrueColourCodesAndSplitAtTheMiddle) {
  const CellColour upper{200, 10, 3}, lower{4, 150, 250};
  CardMemory memory;
  // The split at row 240 falls between two samples: sample 23 of 46 starts at 23 * 480 / 46 = 240,
  // so no sample mixes the two colours.
  memory.fill([&](int, int y) { return y < 240 ? upper : lower; });
  const std::string text = render_terminal_frame(memory.image(), {80, 24}, "");
  EXPECT_NE(text.find("38;2;200;10;3"), std::string::npos);
  EXPECT_NE(text.find("48;2;200;10;3"), std::string::npos);
  EXPECT_NE(text.find("38;2;4;150;250"), std::string::npos);
  EXPECT_NE(text.find("48;2;4;150;250"), std::string::npos);

  TerminalScreen screen(80, 24);
  screen.feed(text);
  // 46 sample rows: the upper 23 above the middle of the picture, the lower 23 below it.
  for (int line = 0; line < 23; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    // The picture starts at column 9 and is 61 wide, so this is its middle column.
    const auto& cell = screen.cell(line, 9 + 30);
    EXPECT_EQ(cell.foreground, line <= 11 ? upper : lower);
    EXPECT_EQ(cell.background, line < 11 ? upper : lower);
  }
  EXPECT_EQ(screen.cell(0, 8).text, " ") << "left of the centred picture";
  EXPECT_EQ(screen.cell(0, 9 + 61).text, " ") << "right of it";
}

// Colours that vary from pixel to pixel in no pattern the scaling could hide.
CellColour scattered_colour(int x, int y) {
  // The sum stays below 56 million and fits an int. The multiplication is done unsigned, where
  // wrapping around is well defined; in int it would overflow.
  const unsigned mixed = static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u;
  return {static_cast<int>(mixed >> 24), static_cast<int>((mixed >> 16) & 0xFF),
          static_cast<int>((mixed >> 8) & 0xFF)};
}

TEST(TerminalFrame, ScaledCellsShowTheAverageOfThePixelsTheyCover) {
  // The scattered colours expose a sample that skips or adds a pixel, while the unique ones vary
  // smoothly and also reveal a shifted position.
  for (const auto colour_of : {&scattered_colour, &unique_colour}) {
    CardMemory memory;
    memory.fill(colour_of);
    for (const TerminalSize size :
         {TerminalSize{80, 24}, TerminalSize{200, 50}, TerminalSize{45, 100}, TerminalSize{333, 81},
          TerminalSize{639, 241}, TerminalSize{3, 3}}) {
      SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
      const TerminalLayout layout = terminal_layout(size, kWidth, kHeight);
      const TerminalScreen screen = screen_after(memory.image(), size, "");
      // The expected colours are computed from colour_of directly, without going through the
      // display memory, and are stored row by row with picture_columns entries in each.
      const std::vector<CellColour> averages = testing_support::sample_averages(
          kWidth, kHeight, layout.picture_columns, layout.picture_pixel_rows, colour_of);
      int wrong_cells = 0;
      for (int line = 0; line < layout.picture_pixel_rows / 2; ++line) {
        for (int column = 0; column < layout.picture_columns; ++column) {
          const auto& cell = screen.cell(line, layout.left + column);
          const auto average = [&](int sample_row) {
            return averages[static_cast<std::size_t>(sample_row * layout.picture_columns + column)];
          };
          const bool right =
              cell.foreground == average(2 * line) && cell.background == average(2 * line + 1);
          if (!right && wrong_cells++ == 0)
            ADD_FAILURE() << "first wrong cell: line " << line << ", column " << column;
        }
      }
      EXPECT_EQ(wrong_cells, 0);
    }
  }
}

// A line one pixel wide, on black, shows in every cell it crosses, however small the view.
TEST(TerminalFrame, ThinLinesStayVisible) {
  const CellColour white{255, 255, 255}, black{0, 0, 0};
  constexpr int kLineX = 333, kLineY = 111;
  CardMemory memory;
  memory.fill([&](int x, int y) { return x == kLineX || y == kLineY ? white : black; });
  for (const TerminalSize size : {TerminalSize{80, 24}, TerminalSize{45, 100}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    const TerminalLayout layout = terminal_layout(size, kWidth, kHeight);
    const TerminalScreen screen = screen_after(memory.image(), size, "");
    int line_columns = 0, line_rows = 0;
    for (int line = 0; line < layout.picture_pixel_rows / 2; ++line) {
      for (int column = 0; column < layout.picture_columns; ++column) {
        // The spans tell which pixels a sample covers; the end is exclusive, so a line at kLineX
        // belongs to exactly one column.
        const PixelSpan xs = sample_span(column, layout.picture_columns, kWidth);
        const bool on_column = xs.first <= kLineX && kLineX < xs.end;
        for (const int sample_row : {2 * line, 2 * line + 1}) {
          const PixelSpan ys = sample_span(sample_row, layout.picture_pixel_rows, kHeight);
          const bool on_row = ys.first <= kLineY && kLineY < ys.end;
          const auto& cell = screen.cell(line, layout.left + column);
          // The even sample row of a text line is the foreground, the odd one the background. Both
          // optionals must hold a colour for picture cells, since they are dereferenced unchecked.
          const CellColour shown = sample_row % 2 == 0 ? *cell.foreground : *cell.background;
          if (on_column || on_row) {
            // Averaging dims the line but must not lose it: one white column in a sample 11 pixels
            // wide still gives about 255 / 11 = 23.
            EXPECT_GT(shown.red, 0) << "line " << line << ", column " << column;
            EXPECT_EQ(shown.red, shown.blue);
          } else {
            EXPECT_EQ(shown, black) << "line " << line << ", column " << column;
          }
          // Counting along one sample row and one column is enough to count the crossings. Leaving
          // out the other line matters, because where it runs every sample is lit.
          if (on_column && !on_row && sample_row == 0) ++line_columns;
          if (on_row && !on_column && column == 0) ++line_rows;
        }
      }
    }
    EXPECT_EQ(line_columns, 1) << "the vertical line falls in one column";
    EXPECT_EQ(line_rows, 1) << "the horizontal line falls in one sample row";
  }
}

TEST(SampleSpan, SamplesTileTheSideWithoutGapsOrOverlaps) {
  for (const auto& [count, size] : {std::pair{61, 640}, std::pair{46, 480}, std::pair{640, 640},
                                    std::pair{1, 480}, std::pair{7, 640}, std::pair{479, 480}}) {
    SCOPED_TRACE(std::to_string(count) + " of " + std::to_string(size));
    // Each span must begin where the one before ended, and the last must end at size; together
    // these rule out gaps and overlaps.
    int next = 0;
    for (int index = 0; index < count; ++index) {
      const PixelSpan span = sample_span(index, count, size);
      EXPECT_EQ(span.first, next);
      // Widths may differ by at most one pixel, between size / count rounded down and rounded up:
      // 10 or 11 for 61 samples of 640, and 1 or 2 for 479 of 480.
      EXPECT_GE(span.end - span.first, size / count);
      EXPECT_LE(span.end - span.first, (size + count - 1) / count);
      next = span.end;
    }
    EXPECT_EQ(next, size);
  }
}

TEST(TerminalFrame, PixelsBeyondTheDisplayMemoryShowBlack) {
  CardMemory memory;
  memory.fill([](int, int) { return CellColour{9, 9, 9}; });
  const TerminalScreen screen = screen_after(memory.first_rows(10), {640, 241}, "");
  EXPECT_EQ(screen.cell(4, 100).foreground, (CellColour{9, 9, 9}));
  EXPECT_EQ(screen.cell(4, 100).background, (CellColour{9, 9, 9}));
  EXPECT_EQ(screen.cell(5, 100).foreground, (CellColour{0, 0, 0}));
  EXPECT_EQ(screen.cell(239, 639).background, (CellColour{0, 0, 0}));
}

// Counts the escape sequences that end in H, which place the cursor. The painter places it once
// per line it redraws, so the count tells how many lines were sent.
int cursor_moves_in(const std::string& text) {
  int moves = 0;
  for (std::size_t at = text.find("\x1b["); at != std::string::npos;
       at = text.find("\x1b[", at + 1)) {
    // The search for the final byte starts after the bracket, because '[' is itself in the range
    // 0x40 to 0x7e and would end the scan at once. A sequence cut off by the end of the text is
    // not counted.
    std::size_t end = at + 2;
    while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7e)) ++end;
    if (end < text.size() && text[end] == 'H') ++moves;
  }
  return moves;
}

TEST(TerminalPainter, RedrawsOnlyWhatChanged) {
  CardMemory memory;
  memory.fill(unique_colour);
  const TerminalSize size{80, 24};
  TerminalPainter painter;
  TerminalScreen screen(80, 24);
  // The first call has no earlier frame to compare with and must draw everything; the later
  // outputs hold only changes and make sense only on top of this one.
  screen.feed(painter.next_frame(memory.image(), size, "row 1"));

  EXPECT_EQ(painter.next_frame(memory.image(), size, "row 1"), "") << "nothing changed";

  // The pixels under the upper half of the cell at line 5, column 20.
  const TerminalLayout layout = terminal_layout(size, kWidth, kHeight);
  const PixelSpan xs = sample_span(20, layout.picture_columns, kWidth);
  const PixelSpan ys = sample_span(2 * 5, layout.picture_pixel_rows, kHeight);
  for (int y = ys.first; y < ys.end; ++y)
    for (int x = xs.first; x < xs.end; ++x) memory.set(x, y, {1, 2, 3});
  const std::string one_line = painter.next_frame(memory.image(), size, "row 1");
  EXPECT_EQ(cursor_moves_in(one_line), 1);
  EXPECT_NE(one_line.find("\x1b[6;10H"), std::string::npos);
  screen.feed(one_line);
  EXPECT_EQ(screen.cell(5, 9 + 20).foreground, (CellColour{1, 2, 3}));

  const std::string status_only = painter.next_frame(memory.image(), size, "row 2");
  EXPECT_EQ(cursor_moves_in(status_only), 1);
  EXPECT_EQ(status_only.find(kUpperHalfBlock), std::string::npos);
  screen.feed(status_only);
  EXPECT_EQ(screen.row_text(23), "row 2");

  // The whole screen now matches a fresh drawing of the same picture.
  const TerminalScreen fresh = screen_after(memory.image(), size, "row 2");
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 80; ++column) {
      // ASSERT stops at the first difference, as a screen out of step could otherwise fail in up
      // to 1920 cells.
      ASSERT_EQ(screen.cell(row, column).foreground, fresh.cell(row, column).foreground)
          << row << "," << column;
      ASSERT_EQ(screen.cell(row, column).background, fresh.cell(row, column).background)
          << row << "," << column;
    }
  }

  const std::string resized = painter.next_frame(memory.image(), {100, 30}, "row 2");
  // Attributes are reset before the clear because many terminals erase with the current background
  // colour. The clear must therefore stand directly after the four bytes of the reset.
  EXPECT_EQ(resized.find("\x1b[2J"), std::string("\x1b[0m").size()) << "clears, then redraws";
  EXPECT_EQ(cursor_moves_in(resized), 29 + 1) << "29 picture lines and the status line";
}

TEST(TerminalStatus, IsCutToTheLineAndKeepsTheCursorInPlace) {
  struct Case {
    std::string_view status;
    int columns;
    std::string_view shown;
  };
  // Width is counted in characters, not bytes: the dash is three bytes but one cell, so five
  // columns hold seven bytes. Of the escape sequence only the escape byte is dropped; the harmless
  // "[2J" stays as plain text.
  const Case cases[] = {
      {"row 137 of 480, 28.5 %", 80, "row 137 of 480, 28.5 %"},
      {"row 137 of 480, 28.5 %", 7, "row 137"},
      {"job \xE2\x80\x94 row 1", 5, "job \xE2\x80\x94"},  // the dash takes one cell
      {"a\nb\rc\x1b[2Jd", 80, "abc[2Jd"},                 // no control character gets through
      {"anything", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status));
    EXPECT_EQ(fit_status(c.status, c.columns), c.shown);
  }
  // On the screen the last cell stays free, so writing the status never scrolls.
  CardMemory memory;
  // Ten columns leave nine for the status, so the thirteen characters are cut after the 8.
  const TerminalScreen screen = screen_after(memory.image(), {10, 24}, "0123456789ABC");
  EXPECT_EQ(screen.row_text(23), "012345678");
}

// The readout of the point under the pointer ends at the line's last cell; the status gives way.
TEST(TerminalStatus, TheReadoutStandsAtTheRightEndAndTheStatusIsCutForIt) {
  struct Case {
    std::string_view status, readout;
    int columns;
    std::string_view shown;
  };
  // The readout takes its cells first. In 30 columns its 12 leave 18, filled by the 14 of the
  // status and 4 spaces; at 12 columns the status disappears, and below that the readout itself is
  // cut from the right.
  const Case cases[] = {
      {"lyapunov - job", "a 3.5, b 3.7", 30, "lyapunov - job    a 3.5, b 3.7"},
      {"lyapunov - job - row 7", "a 3.5, b 3.7", 24, "lyapunov -  a 3.5, b 3.7"},
      {"job", "a \xE2\x88\x92", 8, "job  a \xE2\x88\x92"},  // the minus sign takes one cell
      {"job", "a 3.5, b 3.7", 12, "a 3.5, b 3.7"},
      {"job", "a 3.5, b 3.7", 5, "a 3.5"},
      {"job", "", 8, "job"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " / " + std::string(c.readout));
    EXPECT_EQ(status_line_text(c.status, c.readout, c.columns), c.shown);
  }
  CardMemory memory;
  TerminalScreen screen(20, 24);
  screen.feed(render_terminal_frame(memory.image(), {20, 24}, "lyapunov - job", {{}, "x 1"}));
  // The text is 14 + 2 + 3 = 19 cells wide on a line of 20.
  EXPECT_EQ(screen.row_text(23), "lyapunov - job  x 1") << "the last cell stays free";
}

// An empty optional compares unequal to any colour, so a cell without a colour does not count as
// white.
bool white(const std::optional<CellColour>& colour) { return colour == CellColour{255, 255, 255}; }

// The frame being dragged shows white in every half cell that shows a pixel of its edges, and
// nowhere else; the picture goes on showing inside and outside it.
TEST(TerminalFrame, TheDraggedFrameWhitensTheHalfCellsOnItsEdges) {
  CardMemory memory;
  memory.fill([](int, int) { return CellColour{10, 20, 30}; });
  const struct {
    const char* name;
    TerminalSize size;
    PointerFrame frame;
  } cases[] = {
      // One sample per pixel: the edges are exactly the frame's pixels.
      {"full size", {640, 241}, {100, 37, 200, 112}},
      {"full size, dragged up and left", {640, 241}, {200, 112, 100, 37}},
      {"full size, one pixel wide", {640, 241}, {300, 10, 300, 20}},
      // Scaled: each half cell stands for several pixels, a thin frame still shows.
      {"80 x 24", {80, 24}, {100, 37, 200, 112}},
      {"80 x 24, one pixel wide", {80, 24}, {301, 10, 301, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalScreen screen(c.size.columns, c.size.rows);
    screen.feed(render_terminal_frame(memory.image(), c.size, "", {c.frame, ""}));
    const TerminalLayout layout = terminal_layout(c.size, kWidth, kHeight);
    // Sorting the corners gives the same rectangle for both drag directions, so the first two
    // cases expect the same cells.
    const int left = std::min(c.frame.x1, c.frame.x2), right = std::max(c.frame.x1, c.frame.x2);
    const int top = std::min(c.frame.y1, c.frame.y2), bottom = std::max(c.frame.y1, c.frame.y2);
    // A half cell is on an edge when one of its pixels is.
    const auto on_edge = [&](PixelSpan xs, PixelSpan ys) {
      for (int y = ys.first; y < ys.end; ++y)
        for (int x = xs.first; x < xs.end; ++x)
          if (x >= left && x <= right && y >= top && y <= bottom &&
              (x == left || x == right || y == top || y == bottom))
            return true;
      return false;
    };
    int white_halves = 0, wrong_halves = 0;
    for (int line = 0; line < layout.picture_pixel_rows / 2; ++line) {
      for (int column = 0; column < layout.picture_columns; ++column) {
        const ScreenCell& cell = screen.cell(line, layout.left + column);
        const PixelSpan xs = sample_span(column, layout.picture_columns, kWidth);
        for (const int half : {0, 1}) {
          const PixelSpan ys = sample_span(2 * line + half, layout.picture_pixel_rows, kHeight);
          const std::optional<CellColour>& shown = half == 0 ? cell.foreground : cell.background;
          const bool expected_white = on_edge(xs, ys);
          white_halves += expected_white;
          // The picture has one colour, so averaging cannot change it, and a half cell off the
          // edges must show exactly that colour rather than a mixture with white.
          if (white(shown) != expected_white ||
              (!expected_white && shown != CellColour{10, 20, 30}))
            ++wrong_halves;
        }
      }
    }
    EXPECT_EQ(wrong_halves, 0);
    // This counts the expected white halves, so that the test cannot pass with no edge inside the
    // picture. The first case has 2 * 101 + 2 * 74 = 350 of them.
    EXPECT_GT(white_halves, 0);
  }
}

}  // namespace
}  // namespace platform
