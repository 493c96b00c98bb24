// A small model of a colour terminal for tests: it takes the text a program writes (cursor
// positions, 24-bit colours, line clears, UTF-8 characters) and keeps what each cell shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct CellColour {
  int red = 0, green = 0, blue = 0;
  bool operator==(const CellColour&) const = default;
};

struct ScreenCell {
  std::string text = " ";                // one character, UTF-8
  std::optional<CellColour> foreground;  // nothing: the terminal's default
  std::optional<CellColour> background;
};

class TerminalScreen {
 public:
  TerminalScreen(int columns, int rows);

  // Interprets output; "\n" starts the next line at its first column, as capture-pane lists lines.
  void feed(std::string_view output);

  const ScreenCell& cell(int row, int column) const;
  std::string row_text(int row) const;  // without trailing spaces
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }

 private:
  void control_sequence(std::string_view parameters, char final_byte);
  void select_graphic_rendition(std::string_view parameters);
  void put(std::string character);
  void clear_row(int row, int from_column);

  ScreenCell& cell_at(int row, int column) {
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }

  int columns_, rows_;
  std::vector<std::vector<ScreenCell>> cells_;
  int row_ = 0, column_ = 0;
  std::optional<CellColour> foreground_, background_;
  bool cursor_visible_ = true;
};

}  // namespace testing_support
