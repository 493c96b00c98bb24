/*
 * Shares a movie's frames among the pairs of neighbouring keyframes and works out the parameters
 * of a single frame. The constructor measures each pair with pair_length, turns the lengths into
 * whole steps and keeps their running sums as the keyframes' frame numbers. frame() looks up its
 * pair in that table and moves both bounds of each axis by the share that axis_share gives.
 * Nothing changes after construction, so frames can be asked for in any order.
 */
#include "export/movie_path.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

namespace {

struct Axis {
  long double low_from, high_from, low_to, high_to;
  long double ratio() const { return (high_to - low_to) / (high_from - low_from); }
};

Axis a_axis(const FractalParams& from, const FractalParams& to) {
  return {from.amin, from.amax, to.amin, to.amax};
}
Axis b_axis(const FractalParams& from, const FractalParams& to) {
  return {from.bmin, from.bmax, to.bmin, to.bmax};
}

bool usable_ratio(long double ratio) { return std::isfinite(ratio) && ratio > 0; }

// The absolute value makes zooming in as long as zooming out: width ratios of 1/8 and 8 both give
// about 2.08.
long double zoom_length(const Axis& axis) {
  const long double ratio = axis.ratio();
  return usable_ratio(ratio) ? std::fabs(std::log(ratio)) : 0.0L;
}

long double pan_length(const Axis& axis) {
  const long double shift =
      std::fabs((axis.low_to + axis.high_to) / 2 - (axis.low_from + axis.high_from) / 2);
  const long double width = std::fabs(axis.high_from - axis.low_from);
  if (shift == 0) return 0;
  // A width of zero cannot measure the shift, so such a move counts as one width.
  return width > 0 && std::isfinite(shift / width) ? shift / width : 1.0L;
}

// The pair's steps: each pair one, the rest by largest remainder of the shares of the lengths
// (equal shares when no pair has any length).
std::vector<std::uint32_t> steps_of_pairs(const std::vector<long double>& lengths,
                                          std::uint32_t total_steps) {
  const std::size_t pairs = lengths.size();
  std::vector<std::uint32_t> steps(pairs, 1);
  // Unsigned, so total_steps must not be below the number of pairs; frames_ >= keyframes_.size()
  // in the constructor gives that.
  const std::uint32_t spare = total_steps - static_cast<std::uint32_t>(pairs);
  long double sum = std::accumulate(lengths.begin(), lengths.end(), 0.0L);
  std::vector<long double> shares(pairs);
  for (std::size_t i = 0; i < pairs; ++i) {
    shares[i] = sum > 0 && std::isfinite(sum) ? lengths[i] / sum * spare
                                              : static_cast<long double>(spare) / pairs;
  }
  std::uint32_t given = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    const auto whole = static_cast<std::uint32_t>(std::floor(shares[i]));
    steps[i] += whole;
    given += whole;
    shares[i] -= whole;
  }
  std::vector<std::size_t> order(pairs);
  std::iota(order.begin(), order.end(), 0);
  // Stable, so that equal remainders favour the earlier pair: three equal lengths and 10 steps
  // leave 7 spare, shares of 2.33, and steps of 4, 3 and 3.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return shares[x] > shares[y]; });
  for (std::size_t k = 0; given < spare; ++k, ++given) ++steps[order[k % pairs]];
  return steps;
}

// Both bounds take the same share, which keeps the fixed point in place. From 0..4 to 1..2 at u =
// 0.5 the share is 2/3, giving about 0.67..2.67: width 2, which is 4 times the root of 1/4.
void move_axis(const Axis& axis, long double u, long double& low, long double& high) {
  const long double share = axis_share(axis.ratio(), u);
  low = axis.low_from + (axis.low_to - axis.low_from) * share;
  high = axis.high_from + (axis.high_to - axis.high_from) * share;
}

}  // namespace

long double axis_share(long double ratio, long double u) {
  if (!usable_ratio(ratio) || ratio == 1) return u;
  const long double log_ratio = std::log(ratio);
  // expm1 keeps the digits that subtracting 1 from a power would lose when the ratio is close to
  // 1.
  return std::expm1(u * log_ratio) / std::expm1(log_ratio);
}

long double pair_length(const FractalParams& from, const FractalParams& to) {
  const long double zoom = std::max(zoom_length(a_axis(from, to)), zoom_length(b_axis(from, to)));
  // A change of size on either axis decides alone; the shift counts only when neither axis zooms.
  if (zoom > 0) return zoom;
  return std::max(pan_length(a_axis(from, to)), pan_length(b_axis(from, to)));
}

MoviePath::MoviePath(std::vector<FractalParams> keyframes, std::uint32_t frames)
    : keyframes_(std::move(keyframes)), frames_(frames) {
  assert(keyframes_.size() >= 2 && frames_ >= keyframes_.size());
  std::vector<long double> lengths;
  for (std::size_t i = 0; i + 1 < keyframes_.size(); ++i) {
    lengths.push_back(pair_length(keyframes_[i], keyframes_[i + 1]));
  }
  const std::vector<std::uint32_t> steps = steps_of_pairs(lengths, frames_ - 1);
  keyframe_frames_.push_back(0);
  for (const std::uint32_t pair_steps : steps) {
    keyframe_frames_.push_back(keyframe_frames_.back() + pair_steps);
  }
  for (FractalParams& keyframe : keyframes_) keyframe.cur_x = keyframe.cur_y = 0;
}

FractalParams MoviePath::frame(std::uint32_t frame) const {
  assert(frame < frames_);
  // The pair whose steps hold the frame: the last keyframe at or before it.
  const auto after = std::upper_bound(keyframe_frames_.begin(), keyframe_frames_.end(), frame);
  // The table starts with 0, so there is always an entry at or before the frame. With keyframes at
  // 0, 4, 7 and 10, frame 5 falls in pair 1 with u = 1/3.
  const auto pair = static_cast<std::size_t>(after - keyframe_frames_.begin()) - 1;
  // This also catches the last frame, for which keyframes_[pair + 1] would be past the end.
  if (frame == keyframe_frames_[pair]) return keyframes_[pair];
  const FractalParams& from = keyframes_[pair];
  const FractalParams& to = keyframes_[pair + 1];
  const long double u = static_cast<long double>(frame - keyframe_frames_[pair]) /
                        (keyframe_frames_[pair + 1] - keyframe_frames_[pair]);
  FractalParams shown = from;
  move_axis(a_axis(from, to), u, shown.amin, shown.amax);
  move_axis(b_axis(from, to), u, shown.bmin, shown.bmax);
  const long double growth =
      from.growth_rate + u * (static_cast<long double>(to.growth_rate) - from.growth_rate);
  shown.growth_rate = static_cast<float>(growth);
  return shown;
}
