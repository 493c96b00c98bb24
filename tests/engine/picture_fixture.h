// Jobs for whole scans, and the whole screen of the emulated card as one value, for comparing
// the pictures of two scans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/exponent_colour.h"
#include "engine/scan_geometry.h"
#include "vesa/vesa.h"

namespace engine_test {

struct PictureJob {
  const char* name;
  long double amin, amax, bmin, bmax;
  const char* sequenz;
  float x0;
  std::uint16_t iterations;
};

// Failure messages name the job.
inline void PrintTo(const PictureJob& job, std::ostream* out) { *out << job.name; }

inline FractalParams params_of(const PictureJob& job, std::uint16_t cur_x = 0,
                               std::uint16_t cur_y = 0) {
  FractalParams p;
  p.amin = job.amin;
  p.amax = job.amax;
  p.bmin = job.bmin;
  p.bmax = job.bmax;
  p.sequenz = job.sequenz;
  p.growth_rate = job.x0;
  p.iterations = job.iterations;
  p.cur_x = cur_x;
  p.cur_y = cur_y;
  return p;
}

struct Screen {
  std::vector<PixelColour> pixels;  // row after row
  bool operator==(const Screen&) const = default;
};

inline Screen read_screen() {
  Screen screen;
  screen.pixels.resize(std::size_t{kPictureWidth} * kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      PixelColour& c = screen.pixels[std::size_t(y) * kPictureWidth + std::size_t(x)];
      vesa_get_pixel(x, y, c.red, c.green, c.blue);
    }
  }
  return screen;
}

// Where two screens first differ, for the failure message.
inline std::string first_difference(const Screen& a, const Screen& b) {
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (!(a.pixels[i] == b.pixels[i])) {
      return "pixel (" + std::to_string(i % kPictureWidth) + ", " +
             std::to_string(i / kPictureWidth) + ")";
    }
  }
  return "none";
}

}  // namespace engine_test
