// The frames of a zoom movie through keyframes: between two keyframes the rectangle moves by a
// constant factor per frame about the fixed point of the similarity that maps the one onto the
// other, axis by axis (a zoom into a point stays on it; equal sizes pan at a constant speed).
#pragma once

#include <cstdint>
#include <vector>

#include "record/fractal_params.h"

class MoviePath {
 public:
  // keyframes: at least two, of one sequence and iteration count; frames: at least as many as
  // keyframes. The frames are shared between the keyframe pairs in proportion to pair_length,
  // every pair at least one step, so that each keyframe is a frame of its own.
  MoviePath(std::vector<FractalParams> keyframes, std::uint32_t frames);

  std::uint32_t frames() const { return frames_; }
  // The frame at which each keyframe stands: 0 for the first, frames() - 1 for the last.
  const std::vector<std::uint32_t>& keyframe_frames() const { return keyframe_frames_; }
  // The job of a frame: the keyframe's own values at a keyframe; between two, the bounds as
  // above and the growth rate interpolated linearly, in extended precision; the scan at its start.
  FractalParams frame(std::uint32_t frame) const;

 private:
  std::vector<FractalParams> keyframes_;
  std::uint32_t frames_;
  std::vector<std::uint32_t> keyframe_frames_;
};

// How far apart two keyframes are: the larger of the two axes' |ln(width ratio)|, or for a pair
// of the same sizes (a pan), the larger shift of the centre in widths.
long double pair_length(const FractalParams& from, const FractalParams& to);

// The share g(u) of the way from one bound to the other after u of a pair's steps, 0 <= u <= 1,
// for the axis whose width is multiplied by `ratio` over the pair: (ratio^u - 1) / (ratio - 1),
// which moves both bounds about the fixed point and multiplies the width by ratio^u; u itself
// (a linear move) for a ratio of 1 or one that is not positive or finite.
long double axis_share(long double ratio, long double u);
