#include "export/builtin_palettes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

constexpr std::size_t kRampColours = 256;

std::uint8_t level_of(double unit) {
  return static_cast<std::uint8_t>(std::round(255.0 * std::clamp(unit, 0.0, 1.0)));
}

// A ramp through the given stops (each a position 0..1 and a colour), sampled at 256 points.
struct Stop {
  double at;
  double red, green, blue;  // 0..1
};

Palette ramp(std::string_view name, std::initializer_list<Stop> stops) {
  Palette palette{std::string(name), PaletteKind::table, {}};
  for (std::size_t k = 0; k < kRampColours; ++k) {
    const double t = static_cast<double>(k) / (kRampColours - 1);
    const Stop* upper = stops.begin() + 1;
    while (upper + 1 != stops.end() && upper->at < t) ++upper;
    const Stop& lower = *(upper - 1);
    const double f = (t - lower.at) / (upper->at - lower.at);
    palette.colours.push_back({level_of(lower.red + f * (upper->red - lower.red)),
                               level_of(lower.green + f * (upper->green - lower.green)),
                               level_of(lower.blue + f * (upper->blue - lower.blue))});
  }
  return palette;
}

// Viridis (the perceptually uniform map of matplotlib) from the degree-6 least-squares fit
// published by Matt Zucker (shadertoy WlfXRN, 2020), sampled at 256 points. It is off by up to
// 3 levels at the five published colours the tests hold it to, and its brightness dips by a
// fraction of a level in places where matplotlib's table does not.
Palette viridis() {
  constexpr std::array<std::array<double, 3>, 7> c = {{
      {0.2777273272234177, 0.005407344544966578, 0.3340998053353061},
      {0.1050930431085774, 1.404613529898575, 1.384590162594685},
      {-0.3308618287255563, 0.214847559468213, 0.09509516302823659},
      {-4.634230498983486, -5.799100973351585, -19.33244095627987},
      {6.228269936347081, 14.17993336680509, 56.69055260068105},
      {4.776384997670288, -13.74514537774601, -65.35303263337234},
      {-5.435455855934631, 4.645852612178535, 26.3124352495832},
  }};
  Palette palette{"viridis", PaletteKind::table, {}};
  for (std::size_t k = 0; k < kRampColours; ++k) {
    const double t = static_cast<double>(k) / (kRampColours - 1);
    std::array<double, 3> channel{};
    for (std::size_t i = 0; i < 3; ++i) {
      double sum = c[6][i];
      for (std::size_t degree = 6; degree-- > 0;) sum = c[degree][i] + t * sum;
      channel[i] = sum;
    }
    palette.colours.push_back({level_of(channel[0]), level_of(channel[1]), level_of(channel[2])});
  }
  return palette;
}

Palette build(std::string_view name) {
  if (name == "classic") return {"classic", PaletteKind::classic, {}};
  // The published Lyapunov pictures (Markus's, in Scientific American, 1991): stable orbits
  // yellow, fading to black at the edge of chaos, chaos blue. With a range symmetric about 0
  // the black falls on exponent 0.
  if (name == "yellow-blue") {
    return ramp(name, {{0.0, 1.0, 1.0, 0.45},
                       {0.3, 0.95, 0.8, 0.0},
                       {0.5, 0.0, 0.0, 0.0},
                       {0.7, 0.0, 0.15, 0.6},
                       {1.0, 0.6, 0.8, 1.0}});
  }
  if (name == "fire") {
    return ramp(name, {{0.0, 0.0, 0.0, 0.0},
                       {0.35, 0.8, 0.05, 0.0},
                       {0.65, 1.0, 0.55, 0.0},
                       {0.9, 1.0, 0.95, 0.3},
                       {1.0, 1.0, 1.0, 1.0}});
  }
  if (name == "ice") {
    return ramp(name, {{0.0, 0.0, 0.0, 0.05},
                       {0.4, 0.05, 0.2, 0.6},
                       {0.75, 0.3, 0.8, 0.95},
                       {1.0, 0.95, 1.0, 1.0}});
  }
  if (name == "viridis") return viridis();
  if (name == "grey") return ramp(name, {{0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}});
  return {};
}

}  // namespace

const std::vector<std::string_view>& palette_names() {
  static const std::vector<std::string_view> names = {"classic", "yellow-blue", "fire",
                                                      "ice",     "viridis",     "grey"};
  return names;
}

std::string_view palette_description(std::string_view name) {
  if (name == "classic") return "the program's own: black to gold stable, black to violet chaotic";
  if (name == "yellow-blue") return "stable yellow through black at the middle to chaotic blue";
  if (name == "fire") return "black, red, orange, yellow to white";
  if (name == "ice") return "black, deep blue, cyan to white";
  if (name == "viridis") return "perceptually uniform: violet, blue, green to yellow";
  if (name == "grey") return "black to white";
  return "";
}

std::optional<Palette> builtin_palette(std::string_view name) {
  if (std::find(palette_names().begin(), palette_names().end(), name) == palette_names().end()) {
    return std::nullopt;
  }
  return build(name);
}
