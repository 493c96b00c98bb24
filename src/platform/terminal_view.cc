/*
 * Draws the picture as coloured text on standard output, two pixels to a character cell, with a
 * status line below it. Each present() reads the terminal's size, asks the painter for the escape
 * sequences that turn the last painted frame into the new one, and writes them. The painter
 * remembers the lines and the status it last sent, so it must be replaced whenever something else
 * may have written on the screen. A process-wide flag tells the suspend and program-end hooks
 * whether there is a cursor to show again.
 */
#include "platform/terminal_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/live_view_backend.h"
#include "platform/signals.h"

namespace platform {
namespace {

constexpr std::string_view kUpperHalfBlock = "\xE2\x96\x80";  // U+2580
constexpr std::string_view kResetAttributes = "\x1b[0m";

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

// The bytes of a pixel lie in the order blue, green, red. An address beyond the end of the memory,
// or no memory at all, gives black.
Colour pixel_at(const FrameImage& image, int x, int y) {
  const std::size_t address =
      static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(y) * image.bytes_per_line;
  if (image.memory == nullptr || address + 3 > image.memory_bytes) return {};
  const std::uint8_t* pixel = image.memory + address;
  return {pixel[2], pixel[1], pixel[0]};
}

void append_number(std::string& out, int value) { out += std::to_string(value); }

void append_colour(std::string& out, Colour colour) {
  append_number(out, colour.red);
  out += ';';
  append_number(out, colour.green);
  out += ';';
  append_number(out, colour.blue);
}

void append_cursor_position(std::string& out, int row, int column) {
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, column + 1);
  out += 'H';
}

// One text line of the picture; colours are only sent when they change along the line.
std::string render_line(const FrameImage& image, const TerminalLayout& layout, int line) {
  std::string out;
  const int upper_y = sample_source(2 * line, layout.picture_pixel_rows, image.height);
  const int lower_y = sample_source(2 * line + 1, layout.picture_pixel_rows, image.height);
  // The colours start as black, so without this flag a line beginning with black pixels would send
  // no colour and take the terminal's own.
  bool first = true;
  Colour foreground, background;
  for (int column = 0; column < layout.picture_columns; ++column) {
    const int x = sample_source(column, layout.picture_columns, image.width);
    const Colour upper = pixel_at(image, x, upper_y);
    const Colour lower = pixel_at(image, x, lower_y);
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
  // Lines are sent one by one and unchanged ones left out, so none may rely on colours set by
  // another.
  out += kResetAttributes;
  return out;
}

}  // namespace

// An 80 by 24 terminal leaves 23 text lines, or 46 pixel rows, above the status line. A 640 by 480
// picture is then limited by height: 46 rows, 46 * 640 / 480 = 61 columns, and a left margin of
// (80 - 61) / 2 = 9. Without room for a picture only the status row is set.
TerminalLayout terminal_layout(TerminalSize size, int width, int height) {
  TerminalLayout layout;
  layout.status_row = std::max(size.rows - 1, 0);
  const int available_pixel_rows = 2 * std::max(size.rows - 1, 0);
  if (size.columns <= 0 || available_pixel_rows <= 0 || width <= 0 || height <= 0) return layout;
  // Half blocks make square samples, so the picture keeps its proportions; it is never enlarged.
  int columns, pixel_rows;
  if (static_cast<long>(size.columns) * height <= static_cast<long>(available_pixel_rows) * width) {
    columns = std::min(size.columns, width);
    pixel_rows = static_cast<int>(static_cast<long>(columns) * height / width);
  } else {
    pixel_rows = std::min(available_pixel_rows, height);
    columns = static_cast<int>(static_cast<long>(pixel_rows) * width / height);
  }
  // A text line shows two pixel rows, so an odd last row is dropped; a picture left with none is
  // not drawn.
  pixel_rows -= pixel_rows % 2;
  if (columns <= 0 || pixel_rows <= 0) return layout;
  layout.picture_columns = columns;
  layout.picture_pixel_rows = pixel_rows;
  layout.left = (size.columns - columns) / 2;
  return layout;
}

// Takes the source pixel under the centre of each sample, in whole numbers: 4 samples of 10 pixels
// give 1, 3, 6 and 8. For a column from 0 to count - 1 the result stays below size; count must not
// be zero.
int sample_source(int column, int count, int size) {
  return static_cast<int>((2L * column + 1) * size / (2L * count));
}

// Cuts by characters, not bytes, counting each as one cell. The bytes 10xxxxxx that continue a
// UTF-8 character are copied without being counted, and the cut waits for the next starting byte,
// so a character is not split: with one column, C3 A9 41 gives C3 A9.
std::string fit_status(std::string_view status, int columns) {
  std::string out;
  int cells = 0;
  for (std::size_t i = 0; i < status.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(status[i]);
    const bool starts_character = (byte & 0xC0) != 0x80;
    if (starts_character) {
      if (cells == columns) break;
      if (byte < 0x20) continue;  // control characters would move the cursor
      ++cells;
    }
    out += static_cast<char>(byte);
  }
  return out;
}

// Returns only what differs from the last frame. On the first call or after a change of size it
// clears the screen, computes the layout anew and sends every line; otherwise a line goes out only
// if its text, colours included, has changed.
std::string TerminalPainter::next_frame(const FrameImage& image, TerminalSize size,
                                        std::string_view status) {
  std::string out;
  const bool full = !painted_ || size.columns != size_.columns || size.rows != size_.rows;
  if (full) {
    size_ = size;
    layout_ = terminal_layout(size, image.width, image.height);
    lines_.assign(static_cast<std::size_t>(layout_.picture_pixel_rows / 2), std::string());
    out += kResetAttributes;
    out += "\x1b[2J";
    painted_ = true;
  }
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    std::string text = render_line(image, layout_, static_cast<int>(line));
    if (!full && text == lines_[line]) continue;
    append_cursor_position(out, static_cast<int>(line), layout_.left);
    out += text;
    lines_[line] = std::move(text);
  }
  // One cell stays free at the end of the status line, so that writing it never scrolls.
  std::string fitted = fit_status(status, std::max(size.columns - 1, 0));
  if (full || fitted != status_) {
    append_cursor_position(out, layout_.status_row, 0);
    out += kResetAttributes;
    out += "\x1b[2K";
    out += fitted;
    status_ = std::move(fitted);
  }
  return out;
}

std::string render_terminal_frame(const FrameImage& image, TerminalSize size,
                                  std::string_view status) {
  return TerminalPainter().next_frame(image, size, status);
}

// The terminal view proper: a painter writing to standard output.
namespace {

constexpr auto kTerminalFrameInterval = std::chrono::milliseconds(125);
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kResetAndShowCursor[] = "\x1b[0m\x1b[?25h";

std::atomic<bool> terminal_view_active{false};
bool suspend_hook_registered = false;

void write_all(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a terminal that no longer takes output: the picture is simply not shown
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

TerminalSize current_terminal_size() {
  winsize window{};
  TerminalSize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    size.columns = window.ws_col;
    size.rows = window.ws_row;
  }
  return size;
}

// A suspend leaves the picture, but gives the shell its cursor and colours.
void show_cursor_for_suspend() {
  if (!terminal_view_active.load()) return;
  const ssize_t ignored =
      ::write(STDOUT_FILENO, kResetAndShowCursor, sizeof kResetAndShowCursor - 1);
  (void)ignored;
}

class TerminalView : public LiveViewBackend {
 public:
  TerminalView() {
    std::fflush(stdout);  // the console's text comes first
    write_all(kHideCursor);
    terminal_view_active = true;
    if (!suspend_hook_registered) {
      suspend_hook_registered = true;
      at_suspend(show_cursor_for_suspend);
    }
  }

  std::chrono::milliseconds frame_interval() const override { return kTerminalFrameInterval; }

  void present(const FrameImage& image, bool picture_changed, std::string_view status,
               bool status_changed) override {
    const TerminalSize size = current_terminal_size();
    const bool resized = size.columns != size_.columns || size.rows != size_.rows;
    // After a continue the shell's text may stand anywhere on the screen: all is drawn afresh.
    const unsigned continues = continue_count();
    const bool continued = continues != seen_continues_;
    if (!picture_changed && !status_changed && !resized && !continued && drawn_) return;
    if (continued) {
      seen_continues_ = continues;
      // A new painter knows no earlier lines, which forces a full repaint. The cursor is hidden
      // again because the suspend hook showed it.
      painter_ = TerminalPainter();
      write_all(kHideCursor);
    }
    size_ = size;
    drawn_ = true;
    std::fflush(stdout);
    write_all(painter_.next_frame(image, size, status));
  }

  void collect_keys(std::deque<unsigned char>&) override {}  // the console reads the terminal

  void close(const FrameImage& image, std::string_view status) override {
    present(image, true, status, true);
    // The picture stays; the cursor waits at the start of the cleared status line, so that
    // whatever comes next is written below the picture.
    std::string out;
    // The row is read after present(), which may have laid the picture out for a new size.
    append_cursor_position(out, painter_.status_row(), 0);
    out += "\x1b[2K";
    out += kResetAndShowCursor;
    write_all(out);
    terminal_view_active = false;
  }

 private:
  TerminalPainter painter_;
  TerminalSize size_;
  bool drawn_ = false;
  unsigned seen_continues_ = continue_count();
};

}  // namespace

bool terminal_view_possible() { return isatty(STDOUT_FILENO) == 1; }

std::unique_ptr<LiveViewBackend> make_terminal_view() { return std::make_unique<TerminalView>(); }

// The exchange clears the flag as it reads it, so repeated calls give the cursor back only once.
// The bytes go straight to write(), since buffered output is not fit for a signal handler.
void terminal_view_reset_attributes() {
  if (!terminal_view_active.exchange(false)) return;
  const ssize_t ignored =
      ::write(STDOUT_FILENO, kResetAndShowCursor, sizeof kResetAndShowCursor - 1);
  (void)ignored;
}

}  // namespace platform
