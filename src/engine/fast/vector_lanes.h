// The vector kernel's bookkeeping that is the same on every instruction set, compiled once: the
// points of a call between segments of passes, the statuses of a group's lanes, and the exact
// scalar step of the lanes the vector step flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fast/fast_job.h"

namespace fast {

inline constexpr std::size_t kVectorsInFlight = 8;  // vectors of orbits per group
// Lanes of the widest vectors built (512 bits); checked for each target.
inline constexpr std::size_t kMaxLanes = 64 / sizeof(double);
inline constexpr std::size_t kMaxGroup = kVectorsInFlight * kMaxLanes;

enum LaneStatus : std::uint8_t { kActive = 0, kZero = 1, kLiteral = 2, kReplayed = 3 };

// A lane that is finished or handed over keeps running on these harmless values: the orbit
// of 2.5 settles near 0.6 with derivative -0.5, far from every test.
inline constexpr double kIdleRate = 2.5;
inline constexpr double kIdleX = static_cast<double>(0.6f);

// How far m * 4000 must be from a halfway point between indexes for the vector path to take
// its index without rounding m to single first.
inline constexpr double kClearOfHalfway = 0.5 - 0x1p-11;

// Runs of steps between the times the points still followed are gathered into fresh groups.
inline constexpr unsigned kRunsPerSegment = 16;

// The points of one kernel call between segments of passes.
struct PointStates {
  const float* a;
  const float* b;
  std::vector<double> x;  // the orbit at the start of the next pass
  std::vector<float> sum;
  std::vector<std::uint8_t> status;
  std::vector<float> exponent;  // of points ended with a zero derivative or on their cycle
  std::vector<std::uint8_t> may_die_out;
  std::vector<std::uint8_t> given_up;  // points whose cycle is not worth replaying
  // Brent's way of seeing an orbit come round, kept across segments: x at the end of the
  // latest run that took the orbit past a power-of-two pass (NaN before the first), and that
  // pass. Every point of a call goes through the same runs, so the passes are all the same.
  std::vector<double> anchor_x;
  std::vector<std::uint32_t> anchor_pass;

  // Every point at the job's start; those the kernels cannot take go to the literal engine.
  PointStates(const FastJob& job, const float* rates_a, const float* rates_b, std::size_t count);

  // The points still followed.
  std::vector<std::uint32_t> live() const;

  // The kernel's results, as run_orbit_kernel gives them.
  void finish(const FastJob& job, float* exponents, std::uint8_t* needs_literal) const;
};

// The lanes of one group, laid out vector after vector, for the scalar work.
struct LaneView {
  std::size_t lanes = 0;
  const std::uint8_t* flagged = nullptr;  // the lanes to redo
  const double* rate = nullptr;           // the rate of this step
  const double* x = nullptr;              // x before the step
  double* x_next = nullptr;               // hi of the step, to be made exact
  double* index = nullptr;                // table index of the derivative, null in warm-up
  std::uint8_t* status = nullptr;
  double* rate_a = nullptr;
  double* twice_a = nullptr;
  double* rate_b = nullptr;
  double* twice_b = nullptr;
};

// The step of every flagged lane, done exactly; finished or handed-over lanes are parked on the
// idle orbit.
void settle_lanes(const LaneView& v);

}  // namespace fast
