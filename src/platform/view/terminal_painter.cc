// The terminal view's painting: the picture as text cells of half blocks in true colour, the
// status line, and the lines that changed since the frame before.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/view/terminal_view.h"

namespace platform {
namespace {

// The foreground colours the upper half of a cell and the background the lower, so one character
// shows two samples, one above the other.
constexpr std::string_view kUpperHalfBlock = "\xE2\x96\x80";  // U+2580
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::uint8_t kFrameColour[] = {255, 255, 255};  // white, as in the window

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

// The average colour of each sample of the sample row `rows` covers, rounded to nearest, three
// bytes (red, green, blue) each from `out`. Pixels beyond the display memory count as black.
// `sums` is room for the sums, blue, green and red of each sample.
void average_samples(const FrameImage& image, const std::vector<PixelSpan>& columns, PixelSpan rows,
                     std::vector<std::uint32_t>& sums, std::uint8_t* out) {
  // Zeroes the sums for this sample row; the caller passes the same vector again and again, so its
  // storage is reused.
  sums.assign(3 * columns.size(), 0);
  for (int y = rows.first; y < rows.end; ++y) {
    const std::size_t row_start = static_cast<std::size_t>(y) * image.bytes_per_line;
    if (image.memory == nullptr || row_start >= image.memory_bytes) break;
    // Whole pixels held from this row's start to the end of the memory. Where that is less than a
    // sample's span, the loop over x stops early or does not run at all.
    const std::size_t pixels_held = (image.memory_bytes - row_start) / 3;
    const std::uint8_t* row = image.memory + row_start;
    for (std::size_t sample = 0; sample < columns.size(); ++sample) {
      const int end = static_cast<int>(
          std::min<std::size_t>(static_cast<std::size_t>(columns[sample].end), pixels_held));
      std::uint32_t* sum = &sums[3 * sample];
      for (int x = columns[sample].first; x < end; ++x) {
        sum[0] += row[3 * x];
        sum[1] += row[3 * x + 1];
        sum[2] += row[3 * x + 2];
      }
    }
  }
  // The divisor is the full area of the sample, not the number of pixels read; this is what makes
  // missing pixels count as black.
  const std::uint32_t rows_covered = static_cast<std::uint32_t>(rows.end - rows.first);
  for (std::size_t sample = 0; sample < columns.size(); ++sample) {
    const std::uint32_t count =
        rows_covered * static_cast<std::uint32_t>(columns[sample].end - columns[sample].first);
    const auto average = [count](std::uint32_t total) {
      // Adding half the count rounds to nearest: a total of 7 over 2 pixels gives (7 + 1) / 2 = 4.
      // The count must not be 0, which holds for spans from sample_span, as they have at least one
      // pixel.
      return static_cast<std::uint8_t>((total + count / 2) / count);
    };
    // The sums follow the display memory's order, blue first, while the output starts with red,
    // hence the crossed indices.
    out[3 * sample] = average(sums[3 * sample + 2]);
    out[3 * sample + 1] = average(sums[3 * sample + 1]);
    out[3 * sample + 2] = average(sums[3 * sample]);
  }
}

// The colours of one text line: its upper samples, then its lower ones.
void line_colours(const FrameImage& image, const TerminalLayout& layout,
                  const std::vector<PixelSpan>& columns, int line, std::vector<std::uint32_t>& sums,
                  std::vector<std::uint8_t>& out) {
  // Two samples of three bytes for each column. append_line and mark_frame rely on this
  // arrangement, with the lower samples starting at 3 * columns.
  out.resize(6 * columns.size());
  for (const int half : {0, 1}) {
    const PixelSpan rows = sample_span(2 * line + half, layout.picture_pixel_rows, image.height);
    average_samples(image, columns, rows, sums,
                    out.data() + static_cast<std::size_t>(half) * 3 * columns.size());
  }
}

// Paints white the half cells of one text line that show a pixel of the frame's edges.
void mark_frame(const PointerFrame& frame, const TerminalLayout& layout,
                const std::vector<PixelSpan>& columns, int line, int height,
                std::vector<std::uint8_t>& colours) {
  // A drag may run in any direction, so the corners are put in order first.
  const int left = std::min(frame.x1, frame.x2), right = std::max(frame.x1, frame.x2);
  const int top = std::min(frame.y1, frame.y2), bottom = std::max(frame.y1, frame.y2);
  const auto holds = [](PixelSpan span, int pixel) {
    return span.first <= pixel && pixel < span.end;
  };
  // The span's end is exclusive while high is inclusive, hence the two different comparisons.
  const auto meets = [](PixelSpan span, int low, int high) {
    return span.first <= high && span.end > low;
  };
  for (const int half : {0, 1}) {
    const PixelSpan rows = sample_span(2 * line + half, layout.picture_pixel_rows, height);
    if (!meets(rows, top, bottom)) continue;
    // A half line that holds the top or bottom edge is painted across the frame's whole width; any
    // other gets only the samples holding the left or right edge, so the picture stays visible
    // inside.
    const bool on_top_or_bottom = holds(rows, top) || holds(rows, bottom);
    std::uint8_t* samples = colours.data() + static_cast<std::size_t>(half) * 3 * columns.size();
    for (std::size_t column = 0; column < columns.size(); ++column) {
      const PixelSpan span = columns[column];
      if (!meets(span, left, right)) continue;
      if (on_top_or_bottom || holds(span, left) || holds(span, right))
        std::copy(std::begin(kFrameColour), std::end(kFrameColour), samples + 3 * column);
    }
  }
}

// The character cells a text takes: every byte that starts a UTF-8 character.
int cell_count(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

void append_number(std::string& out, int value) {
  // Room for the longest int, -2147483648 with its 11 characters, and the terminating zero.
  char digits[12];
  const int length = std::snprintf(digits, sizeof digits, "%d", value);
  out.append(digits, static_cast<std::size_t>(length));
}

void append_colour(std::string& out, Colour colour) {
  append_number(out, colour.red);
  out += ';';
  append_number(out, colour.green);
  out += ';';
  append_number(out, colour.blue);
}

// One text line of the picture from its colours; colours are only sent when they change along
// the line.
void append_line(std::string& out, const std::vector<std::uint8_t>& colours) {
  const std::size_t columns = colours.size() / 6;
  const std::uint8_t* uppers = colours.data();
  const std::uint8_t* lowers = uppers + 3 * columns;
  bool first = true;
  Colour foreground, background;
  for (std::size_t column = 0; column < columns; ++column) {
    const Colour upper{uppers[3 * column], uppers[3 * column + 1], uppers[3 * column + 2]};
    const Colour lower{lowers[3 * column], lowers[3 * column + 1], lowers[3 * column + 2]};
    // The first cell sends both colours, as the line before ended with a reset and no colour can
    // be taken over from it.
    const bool new_foreground = first || upper != foreground;
    const bool new_background = first || lower != background;
    if (new_foreground || new_background) {
      out += "\x1b[";
      if (new_foreground) {
        out += "38;2;";
        append_colour(out, upper);
      }
      if (new_background) {
        if (new_foreground) out += ';';
        out += "48;2;";
        append_colour(out, lower);
      }
      out += 'm';
    }
    out += kUpperHalfBlock;
    foreground = upper;
    background = lower;
    first = false;
  }
  // Ends the colours with the line, so that they do not carry over to whatever is written next.
  out += kResetAttributes;
}

}  // namespace

// Takes positions counted from 0, while the terminal counts from 1: row 0, column 0 becomes
// "\x1b[1;1H".
void append_cursor_position(std::string& out, int row, int column) {
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, column + 1);
  out += 'H';
}

// Fits the picture into all rows but the last, which is the status line. With 80 columns, 25 rows
// and a picture of 640 by 480 there are 48 sample rows; the height is the limit, so the picture
// takes 48 * 640 / 480 = 64 columns and starts at column (80 - 64) / 2 = 8.
TerminalLayout terminal_layout(TerminalSize size, int width, int height) {
  TerminalLayout layout;
  layout.status_row = std::max(size.rows - 1, 0);
  const int available_pixel_rows = 2 * std::max(size.rows - 1, 0);
  if (size.columns <= 0 || available_pixel_rows <= 0 || width <= 0 || height <= 0) return layout;
  // Half blocks make square samples, so the picture keeps its proportions; it is never enlarged.
  int columns, pixel_rows;
  // Compares the two aspect ratios by cross-multiplying, which avoids fractions; true when the
  // width is the limit.
  if (static_cast<long>(size.columns) * height <= static_cast<long>(available_pixel_rows) * width) {
    columns = std::min(size.columns, width);
    pixel_rows = static_cast<int>(static_cast<long>(columns) * height / width);
  } else {
    pixel_rows = std::min(available_pixel_rows, height);
    columns = static_cast<int>(static_cast<long>(pixel_rows) * width / height);
  }
  // Each text line shows two sample rows, so an odd last one is dropped.
  pixel_rows -= pixel_rows % 2;
  if (columns <= 0 || pixel_rows <= 0) return layout;
  layout.picture_columns = columns;
  layout.picture_pixel_rows = pixel_rows;
  layout.left = (size.columns - columns) / 2;
  return layout;
}

// The pixels that sample `index` of `count` covers along a side of `size` pixels; count must not
// be 0. Each span starts where the one before ends, so no pixel is left out: 640 pixels in 3
// samples give 0..213, 213..426 and 426..640, ends exclusive. With more samples than pixels a span
// would be empty, so it is widened to one pixel.
PixelSpan sample_span(int index, int count, int size) {
  PixelSpan span;
  span.first = static_cast<int>(long{index} * size / count);
  span.end = std::max(static_cast<int>((long{index} + 1) * size / count), span.first + 1);
  return span;
}

bool cell_pixels(const TerminalLayout& layout, int width, int height, int column, int row,
                 bool clamp, PixelSpan& x, PixelSpan& y) {
  const int lines = layout.picture_pixel_rows / 2;
  if (layout.picture_columns <= 0 || lines <= 0) return false;
  int index = column - layout.left;
  const bool inside = index >= 0 && index < layout.picture_columns && row >= 0 && row < lines;
  if (!inside && !clamp) return false;
  // Off the picture this is reached only with clamp set, and then the nearest cell at the edge is
  // taken.
  index = std::clamp(index, 0, layout.picture_columns - 1);
  row = std::clamp(row, 0, lines - 1);
  x = sample_span(index, layout.picture_columns, width);
  // A cell covers both of its sample rows: with 48 sample rows for 480 pixels, text row 2 has the
  // samples 4 and 5 and so the pixels 40 to 59.
  y = {sample_span(2 * row, layout.picture_pixel_rows, height).first,
       sample_span(2 * row + 1, layout.picture_pixel_rows, height).end};
  return true;
}

std::string fit_status(std::string_view status, int columns) {
  std::string out;
  int cells = 0;
  for (std::size_t i = 0; i < status.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(status[i]);
    const bool starts_character = (byte & 0xC0) != 0x80;
    if (starts_character) {
      // Checked only where a character starts, so the remaining bytes of the last one that fits
      // are still copied and no character is cut in half.
      if (cells == columns) break;
      if (byte < 0x20) continue;  // control characters would move the cursor
      ++cells;
    }
    out += static_cast<char>(byte);
  }
  return out;
}

// The readout goes to the right end and takes its room first; the status is cut to what is left.
// With 79 columns, a readout of 20 cells leaves the status at most 57, and a status of 10 is
// followed by 49 spaces.
std::string status_line_text(std::string_view status, std::string_view readout, int columns) {
  if (readout.empty()) return fit_status(status, columns);
  constexpr int kGap = 2;
  const std::string shown_readout = fit_status(readout, columns);
  const int readout_cells = cell_count(shown_readout);
  std::string line = fit_status(status, std::max(columns - readout_cells - kGap, 0));
  // The fill cannot be negative: the readout was cut to `columns`, and the status to the rest or
  // to nothing. It is counted in cells, as bytes would be too many for characters beyond ASCII.
  line.append(static_cast<std::size_t>(columns - cell_count(line) - readout_cells), ' ');
  return line + shown_readout;
}

std::string TerminalPainter::next_frame(const FrameImage& image, TerminalSize size,
                                        std::string_view status, const TerminalOverlay& overlay) {
  std::string out;
  // After a change of the terminal's size the old lines no longer match the screen, so everything
  // is laid out and sent again.
  const bool full = !painted_ || size.columns != size_.columns || size.rows != size_.rows;
  if (full) {
    size_ = size;
    layout_ = terminal_layout(size, image.width, image.height);
    lines_.assign(static_cast<std::size_t>(layout_.picture_pixel_rows / 2), {});
    column_spans_.clear();
    for (int column = 0; column < layout_.picture_columns; ++column)
      column_spans_.push_back(sample_span(column, layout_.picture_columns, image.width));
    out += kResetAttributes;
    out += "\x1b[2J";
    painted_ = true;
  }
  // Text is made only for the lines whose colours changed.
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    line_colours(image, layout_, column_spans_, static_cast<int>(line), sums_, colours_);
    // Marked before the comparison, so a frame that moves or goes away also changes the colours of
    // the lines it was on, and they are sent again.
    if (overlay.frame)
      mark_frame(*overlay.frame, layout_, column_spans_, static_cast<int>(line), image.height,
                 colours_);
    if (!full && colours_ == lines_[line]) continue;
    append_cursor_position(out, static_cast<int>(line), layout_.left);
    append_line(out, colours_);
    // Keeps the new colours for the next comparison; the old buffer becomes the work space, which
    // line_colours overwrites completely.
    lines_[line].swap(colours_);
  }
  // One cell stays free at the end of the status line, so that writing it never scrolls.
  std::string fitted = status_line_text(status, overlay.readout, std::max(size.columns - 1, 0));
  if (full || fitted != status_) {
    append_cursor_position(out, layout_.status_row, 0);
    out += kResetAttributes;
    // Clears the row first, as the new text may be shorter than the old.
    out += "\x1b[2K";
    out += fitted;
    status_ = std::move(fitted);
  }
  // Empty when neither a picture line nor the status line changed.
  return out;
}

std::string render_terminal_frame(const FrameImage& image, TerminalSize size,
                                  std::string_view status, const TerminalOverlay& overlay) {
  return TerminalPainter().next_frame(image, size, status, overlay);
}

}  // namespace platform
