/*
 * Replays a program's terminal output onto a grid of cells. feed() splits the text into control
 * sequences, line controls and characters; control_sequence() moves the cursor, clears cells or
 * passes colours on, and put() stores a character. The cursor and the current colours persist
 * between calls, so output may come in several pieces. Rows and columns count from 0 here but from
 * 1 in the sequences.
 */
#include "support/terminal_screen.h"

#include <algorithm>
#include <charconv>

namespace testing_support {
namespace {

std::vector<int> numbers_of(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t start = 0;
  // An empty parameter counts as 0 and there is always at least one number: "" gives {0} and "1;"
  // gives {1, 0}. Callers rely on this when they read numbers[0].
  while (start <= parameters.size()) {
    std::size_t end = parameters.find_first_of(";:", start);
    if (end == std::string_view::npos) end = parameters.size();
    int value = 0;
    std::from_chars(parameters.data() + start, parameters.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

}  // namespace

TerminalScreen::TerminalScreen(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(rows),
             std::vector<ScreenCell>(static_cast<std::size_t>(columns))) {}

const ScreenCell& TerminalScreen::cell(int row, int column) const {
  return cells_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

std::string TerminalScreen::row_text(int row) const {
  std::string text;
  for (const ScreenCell& cell : cells_.at(static_cast<std::size_t>(row))) text += cell.text;
  // On a blank row the search finds nothing, and npos + 1 wraps to 0, which erases the whole text.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void TerminalScreen::feed(std::string_view output) {
  for (std::size_t i = 0; i < output.size();) {
    const unsigned char byte = static_cast<unsigned char>(output[i]);
    if (byte == 0x1b && i + 1 < output.size() && output[i + 1] == '[') {
      // A sequence runs up to its final byte, in the range 0x40 to 0x7e.
      std::size_t end = i + 2;
      while (end < output.size() && (output[end] < 0x40 || output[end] > 0x7e)) ++end;
      // An unfinished sequence is dropped, not kept for the next call, so each piece fed in must
      // end on a sequence boundary.
      if (end == output.size()) return;
      control_sequence(output.substr(i + 2, end - i - 2), output[end]);
      i = end + 1;
    } else if (byte == '\r') {
      column_ = 0;
      ++i;
    } else if (byte == '\n') {
      // The screen does not scroll: on the last row the cursor stays there and later text
      // overwrites it.
      row_ = std::min(row_ + 1, rows_ - 1);
      column_ = 0;
      ++i;
    } else if (byte < 0x20) {
      ++i;  // the bell and other controls leave the cells alone
    } else {
      std::size_t length = 1;
      while (i + length < output.size() && (output[i + length] & 0xC0) == 0x80) ++length;
      put(std::string(output.substr(i, length)));
      i += length;
    }
  }
}

void TerminalScreen::control_sequence(std::string_view parameters, char final_byte) {
  if (!parameters.empty() && parameters[0] == '?') {
    if (parameters == "?25") cursor_visible_ = final_byte == 'h';
    return;
  }
  const std::vector<int> numbers = numbers_of(parameters);
  switch (final_byte) {
    case 'H':
    case 'f':
      // Missing and zero parameters mean 1, and positions off the screen are pulled to its edge:
      // "5;10" selects row 4, column 9.
      row_ = std::clamp((numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1, 0, rows_ - 1);
      column_ =
          std::clamp((numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1, 0, columns_ - 1);
      break;
    case 'J':
      if (numbers[0] == 2)
        for (int row = 0; row < rows_; ++row) clear_row(row, 0);
      break;
    case 'K':
      clear_row(row_, numbers[0] == 2 ? 0 : column_);
      break;
    case 'm':
      select_graphic_rendition(parameters);
      break;
    default:
      break;
  }
}

void TerminalScreen::select_graphic_rendition(std::string_view parameters) {
  const std::vector<int> numbers = numbers_of(parameters);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int code = numbers[i];
    if (code == 0) {
      foreground_.reset();
      background_.reset();
    } else if ((code == 38 || code == 48) && i + 1 < numbers.size()) {
      if (numbers[i + 1] == 2 && i + 4 < numbers.size()) {
        const CellColour colour{numbers[i + 2], numbers[i + 3], numbers[i + 4]};
        (code == 38 ? foreground_ : background_) = colour;
        // Steps over the colour's parts, which would otherwise be read as codes: in
        // "38;2;10;20;30;49" the next code looked at is 49.
        i += 4;
      } else if (numbers[i + 1] == 5) {
        i += 2;  // a palette colour: not used by the program
      }
    } else if (code == 39) {
      foreground_.reset();
    } else if (code == 49) {
      background_.reset();
    }
  }
}

void TerminalScreen::put(std::string character) {
  // Wrapping waits for the next character. After the last of 80 columns is filled, column_ is 80
  // and the row unchanged, so a "\r" still returns to the start of that row.
  if (column_ >= columns_) {
    column_ = 0;
    row_ = std::min(row_ + 1, rows_ - 1);
  }
  ScreenCell& cell = cell_at(row_, column_);
  cell.text = std::move(character);
  cell.foreground = foreground_;
  cell.background = background_;
  ++column_;
}

void TerminalScreen::clear_row(int row, int from_column) {
  for (int column = from_column; column < columns_; ++column) {
    cell_at(row, column) = ScreenCell{};
    // Cleared cells take the background in force, not the default one.
    cell_at(row, column).background = background_;
  }
}

}  // namespace testing_support
