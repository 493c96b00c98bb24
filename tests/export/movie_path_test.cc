// The path of a zoom movie: keyframes met exactly, a constant factor per frame between them,
// about the fixed point of the similarity, pans at a constant speed, frames shared by length.
#include "export/movie_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/params_printer.h"

namespace {

// The sequence and iteration count are the same for every job, so keyframes made here differ only
// in their rectangle and growth rate.
FractalParams job(long double amin, long double amax, long double bmin, long double bmax,
                  float growth = 0.5f) {
  FractalParams params;
  params.amin = amin;
  params.amax = amax;
  params.bmin = bmin;
  params.bmax = bmax;
  params.sequenz = "AB";
  params.growth_rate = growth;
  params.iterations = 100;
  return params;
}

// The frame count includes the first and last keyframes, so a movie of 40 frames has 39 steps.
struct Movie {
  const char* what;
  std::vector<FractalParams> keyframes;
  std::uint32_t frames;
};

// In every movie both axes keep their sign and the a axis changes its width between neighbouring
// keyframes. The fixed-point test relies on this: it takes roots of the size ratios and divides by
// one minus the ratio of the widths.
std::vector<Movie> movies() {
  return {
      {"zoom into a point", {job(2, 4, 2, 4), job(3.2L, 3.2002L, 3.7L, 3.7002L)}, 40},
      {"zoom out", {job(3.2L, 3.21L, 3.7L, 3.71L), job(2, 4, 2, 4)}, 17},
      {"three keyframes",
       {job(2, 4, 2, 4), job(3, 3.5L, 3.5L, 4), job(3.1L, 3.15L, 3.6L, 3.65L)},
       25},
      {"axes zoom apart", {job(2, 4, 2, 4), job(2.5L, 2.6L, 2, 3.9L)}, 12},
      {"reversed bounds", {job(4, 2, 4, 2), job(3.3L, 3.2L, 3.8L, 3.7L)}, 9},
      {"four keyframes, back and forth",
       {job(2, 4, 2, 4), job(3, 3.1L, 3, 3.1L), job(2.5L, 3.5L, 2.5L, 3.5L),
        job(3, 3.001L, 3, 3.001L)},
       50},
  };
}

// The width is signed. Reversed bounds give -2 and then -0.1, whose ratio is still a positive
// 0.05.
long double width(const FractalParams& p) { return p.amax - p.amin; }
long double height(const FractalParams& p) { return p.bmax - p.bmin; }

TEST(MoviePath, KeyframesAreFramesOfTheirOwnWithTheirExactValues) {
  for (const Movie& movie : movies()) {
    SCOPED_TRACE(movie.what);
    const MoviePath path(movie.keyframes, movie.frames);
    const std::vector<std::uint32_t>& at = path.keyframe_frames();
    ASSERT_EQ(at.size(), movie.keyframes.size());
    EXPECT_EQ(at.front(), 0u);
    EXPECT_EQ(at.back(), movie.frames - 1);
    for (std::size_t k = 0; k < at.size(); ++k) {
      if (k > 0) {
        // Strictly increasing, so no two keyframes fall on the same frame.
        EXPECT_LT(at[k - 1], at[k]);
      }
      // Compared for equality and not within a tolerance: a keyframe's frame has to carry the
      // given values, with no rounding from the interpolation.
      EXPECT_EQ(path.frame(at[k]), movie.keyframes[k]) << "keyframe " << k;
    }
  }
}

TEST(MoviePath, BetweenKeyframesEachAxisGrowsByAConstantFactorAboutAFixedPoint) {
  for (const Movie& movie : movies()) {
    SCOPED_TRACE(movie.what);
    const MoviePath path(movie.keyframes, movie.frames);
    const std::vector<std::uint32_t>& at = path.keyframe_frames();
    for (std::size_t k = 0; k + 1 < at.size(); ++k) {
      const FractalParams& from = movie.keyframes[k];
      const FractalParams& to = movie.keyframes[k + 1];
      const long double steps = at[k + 1] - at[k];
      // The factor per frame is the root of the whole ratio: a width going from 2 to 0.5 in two
      // steps shrinks by the square root of 0.25, which is 0.5, in each.
      const long double a_factor = std::pow(width(to) / width(from), 1 / steps);
      const long double b_factor = std::pow(height(to) / height(from), 1 / steps);
      // The point that the similarity from one keyframe onto the next leaves in place.
      const long double a_fixed =
          (to.amin - width(to) / width(from) * from.amin) / (1 - width(to) / width(from));
      // The last round compares the frame before a keyframe with the keyframe itself, so a jump on
      // arrival would show.
      for (std::uint32_t f = at[k]; f < at[k + 1]; ++f) {
        const FractalParams now = path.frame(f);
        const FractalParams next = path.frame(f + 1);
        // Dividing by the expected factor makes the tolerance relative, so it is as strict for a
        // width of 0.0002 as for one of 2.
        EXPECT_NEAR(static_cast<double>(width(next) / width(now) / a_factor), 1.0, 1e-12)
            << "frame " << f;
        EXPECT_NEAR(static_cast<double>(height(next) / height(now) / b_factor), 1.0, 1e-12)
            << "frame " << f;
        // The fixed point is at the same place in every frame, as a share of the width.
        const long double share_now = (a_fixed - now.amin) / width(now);
        // From 2..4 to 3..3.5 the ratio is 0.25 and the fixed point is (3 - 0.5) / 0.75 = 3.333.
        // It lies two thirds of the way across both: 1.333 of 2, and 0.333 of 0.5.
        const long double share_from = (a_fixed - from.amin) / width(from);
        EXPECT_NEAR(static_cast<double>(share_now), static_cast<double>(share_from), 1e-9);
      }
    }
  }
}

// With equal sizes the ratio is 1 and the similarity has no single fixed point, so the rectangle
// has to slide in equal steps instead.
TEST(MoviePath, EqualSizesPanAtAConstantSpeedAndTheGrowthRateMovesLinearly) {
  // Eleven frames make ten steps: amin moves 0.1 in each, bmax 0.05 and the growth rate 0.05.
  const MoviePath path({job(2, 3, 2, 3, 0.25f), job(3, 4, 2.5L, 3.5L, 0.75f)}, 11);
  for (std::uint32_t f = 0; f < 11; ++f) {
    const FractalParams frame = path.frame(f);
    EXPECT_NEAR(static_cast<double>(frame.amin), 2 + f / 10.0, 1e-15) << f;
    EXPECT_NEAR(static_cast<double>(frame.bmax), 3 + f / 20.0, 1e-15) << f;
    EXPECT_NEAR(static_cast<double>(width(frame)), 1.0, 1e-15) << f;
    // The growth rate is a float, so its tolerance is much wider than that of the bounds.
    EXPECT_NEAR(frame.growth_rate, 0.25 + f * 0.05, 1e-7) << f;
  }
}

TEST(MoviePath, FramesAreSharedByTheLogarithmOfTheZoom) {
  // Zooms of 10 and 100: a third and two thirds of the 30 steps.
  const MoviePath path({job(0, 1, 0, 1), job(0, 0.1L, 0, 0.1L), job(0, 0.001L, 0, 0.001L)}, 31);
  // The logarithms of 10 and 100 are as 1 to 2, so the 30 steps split into 10 and 20, which puts
  // the keyframes at 0, 10 and 30.
  EXPECT_EQ(path.keyframe_frames(), (std::vector<std::uint32_t>{0, 10, 30}));
  // Too few frames to share: each pair still has one step.
  const MoviePath tight({job(0, 1, 0, 1), job(0, 1e-9L, 0, 1e-9L), job(0, 0.5e-9L, 0, 0.5e-9L)}, 3);
  // By logarithm alone the second pair, a zoom of 2 after one of a thousand million, would get
  // about 0.06 of the two steps and share a frame with its neighbour.
  EXPECT_EQ(tight.keyframe_frames(), (std::vector<std::uint32_t>{0, 1, 2}));
}

// Here the size ratio is zero, infinite, undefined, one or negative, where a constant factor or a
// fixed point can't be computed directly. The frames between must still hold finite bounds.
TEST(MoviePath, PointsLinesAndEqualKeyframesGiveFiniteFrames) {
  const std::vector<std::vector<FractalParams>> cases = {
      {job(3, 3, 3.5L, 3.5L), job(2, 4, 2, 4)},                   // from a point
      {job(3, 3, 2, 4), job(3.5L, 3.5L, 3, 3.5L)},                // lines
      {job(2, 4, 2, 4), job(2, 4, 2, 4), job(3, 3.5L, 3, 3.5L)},  // a keyframe twice
      {job(2, 4, 2, 4), job(4, 2, 2, 4)},                         // a mirror: no positive ratio
  };
  for (const auto& keyframes : cases) {
    const MoviePath path(keyframes, 9);
    for (std::uint32_t f = 0; f < 9; ++f) {
      const FractalParams frame = path.frame(f);
      for (const long double bound : {frame.amin, frame.amax, frame.bmin, frame.bmax}) {
        EXPECT_TRUE(std::isfinite(bound)) << "frame " << f;
      }
    }
    // Even without a usable ratio, the movie ends on its last keyframe exactly.
    EXPECT_EQ(path.frame(8), keyframes.back());
  }
}

}  // namespace
