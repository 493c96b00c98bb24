// The file names of a movie's PNG frames: a pattern with one printf-style number, %d or %0Nd
// (frames/zoom-%05d.png), "%%" standing for a percent sign.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct FramePattern {
  std::string before;
  std::string after;
  unsigned digits = 0;  // at least this many, with leading zeros
};

// The pattern, or nullopt when it does not hold exactly one %d or %0Nd (N from 1 to 9) or holds
// any other conversion.
std::optional<FramePattern> parse_frame_pattern(std::string_view text);
std::string frame_name(const FramePattern& pattern, std::uint32_t frame);
