// The picture on a terminal: 24-bit colour upper-half blocks, each text cell showing two samples
// (foreground the upper one, background the lower one), scaled to fit above a status line. While
// the view is up and standard input is the terminal, the terminal reports the mouse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/view/pointer_request.h"
#include "record/picture_size.h"

namespace platform {

// Display memory as the card holds it: pixel (x, y) is three bytes at x * 3 + y *
// bytes_per_line, blue at the lowest address.
struct FrameImage {
  const std::uint8_t* memory = nullptr;
  std::size_t memory_bytes = 0;
  std::size_t bytes_per_line = 0;
  int width = kPictureWidth;
  int height = kPictureHeight;
};

struct TerminalSize {
  int columns = 80;
  int rows = 24;
};

// Where the picture goes: `picture_columns` x `picture_pixel_rows` samples (two per text line),
// starting at column `left` (0-based) of the first line; the last line holds the status.
struct TerminalLayout {
  int left = 0;
  int picture_columns = 0;
  int picture_pixel_rows = 0;
  int status_row = 0;  // 0-based
};

TerminalLayout terminal_layout(TerminalSize size, int width, int height);

// The pixels [first, end) along a side of `size` pixels that sample `index` of `count` covers;
// the samples tile the side, each at least one pixel wide.
struct PixelSpan {
  int first = 0;
  int end = 0;
};
PixelSpan sample_span(int index, int count, int size);

// The picture pixels the cell at 0-based `column`, `row` of the screen shows, both halves: false
// for a cell outside the picture, unless `clamp` takes the nearest cell of the picture.
bool cell_pixels(const TerminalLayout& layout, int width, int height, int column, int row,
                 bool clamp, PixelSpan& x, PixelSpan& y);

// Appends the escape sequence that moves the cursor to the cell (0-based row and column).
void append_cursor_position(std::string& out, int row, int column);

// What the view shows over the picture: the frame being dragged, as the window draws it, every
// half cell white that shows a pixel of its edges; and the readout of the point under the
// pointer, at the right end of the status line.
struct TerminalOverlay {
  std::optional<PointerFrame> frame;
  std::string readout;
  bool operator==(const TerminalOverlay&) const = default;
};

// Turns frames into terminal output, each half cell the average colour of the pixels it covers,
// redrawing only the text lines that changed since the previous frame (everything after a
// change of size).
class TerminalPainter {
 public:
  std::string next_frame(const FrameImage& image, TerminalSize size, std::string_view status,
                         const TerminalOverlay& overlay = {});
  // The cursor's home when the painter is done: the start of the status line.
  int status_row() const { return layout_.status_row; }
  // Where the latest frame put the picture.
  const TerminalLayout& layout() const { return layout_; }

 private:
  bool painted_ = false;
  TerminalSize size_;
  TerminalLayout layout_;
  std::vector<PixelSpan> column_spans_;
  // The colours each text line shows: upper samples, then lower ones, three bytes each.
  std::vector<std::vector<std::uint8_t>> lines_;
  std::vector<std::uint8_t> colours_;
  std::vector<std::uint32_t> sums_;
  std::string status_;
};

// A whole frame as a fresh painter draws it: screen clear, every picture line, the status line.
std::string render_terminal_frame(const FrameImage& image, TerminalSize size,
                                  std::string_view status, const TerminalOverlay& overlay = {});

// The status text cut to at most `columns` character cells (UTF-8 aware).
std::string fit_status(std::string_view status, int columns);
// The status line in `columns` cells: the status, and the readout ending at the last cell, the
// status cut to leave it two blanks before the readout.
std::string status_line_text(std::string_view status, std::string_view readout, int columns);

}  // namespace platform
