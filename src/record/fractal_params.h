// The one record that describes a picture job: the parameter rectangle, the forcing
// sequence, the orbit's start value and length, and how far the scan has come.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::size_t kMaxSequenzChars = 20;

struct FractalParams {
  long double amin = 0;
  long double amax = 0;
  long double bmin = 0;
  long double bmax = 0;
  std::uint16_t cur_x = 0;
  std::uint16_t cur_y = 0;
  std::string sequenz;  // at most kMaxSequenzChars characters
  float growth_rate = 0;
  std::uint16_t iterations = 0;

  bool operator==(const FractalParams&) const = default;
};
