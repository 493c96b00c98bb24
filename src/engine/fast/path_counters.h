// Counts of the rare paths of the fast engine, so tests can see that an input really took the
// path it was chosen for. They are only touched off the common path, so they cost nothing there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fast {

enum class PathCounter : std::size_t {
  kStepCorrected,           // orbit step halfway between singles, moved to lo's side
  kStepHalfwayKept,         // orbit step halfway, residual too small to move it
  kDerivativeCorrected,     // derivative halfway between singles, moved to lo's side
  kDerivativeHalfwayKept,   // derivative halfway, residual too small to move it
  kInexactOneMinusX,        // 1 - x not exact (tiny, huge or non-finite x): point goes literal
  kZeroDerivative,          // derivative exactly 0: the point ends with the fixed value
  kDerivativeOutsideTable,  // |derivative| past the table or not a number: point goes literal
  kIndexNearHalfway,        // |derivative| * 4000 close to halfway between two table indexes
  kRateNotFast,             // no measured step, or a rate 0, tiny or not finite: point goes literal
  kLiteralPoint,            // points handed to the literal engine, for any reason
  kRunRedone,               // a run of steps of the vector kernels flagged and done carefully
  kCycleReplayed,           // points finished by adding up the values of the cycle they reached
  kCycleReplayedPasses,     // the passes those points had gone through when they were finished
  kLongCycleReplayed,       // of them, points on a cycle longer than the latest run starts reach
  kCount
};

void count_path(PathCounter counter, std::uint64_t times = 1);
std::uint64_t path_count(PathCounter counter);
void reset_path_counts();

}  // namespace fast
