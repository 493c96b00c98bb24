// A palette for lyapunov-export: a named table of 2 to 65536 colours, or the program's own
// map, which is a function of the exponent rather than a table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/exponent_colour.h"

inline constexpr std::size_t kMinPaletteColours = 2;
inline constexpr std::size_t kMaxPaletteColours = 65536;

enum class PaletteKind {
  table,    // colours[0] at the low end of the range, colours.back() at the high end
  classic,  // colour_of_exponent itself; colours is empty and the range is not used
};

struct Palette {
  std::string name;
  PaletteKind kind = PaletteKind::table;
  std::vector<PixelColour> colours;
  bool operator==(const Palette&) const = default;
};
