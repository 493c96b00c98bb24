// How much orbit work the calling thread has done, for telling how long the rest of a picture
// will take. The unit is one lane's step on the vector kernels' fast path, a group's idle lanes
// included, as they take the same time; slower work counts as many units as it takes that
// step's time. The weights are rough (measured on AVX2 with the sample and the heavy job):
// an estimate only needs rows whose units take alike times, and within a factor of two of these
// weights the heavy job's estimate changes by less than a tenth.
//
// Kept per thread, so that the kernels add to it without sharing a cache line and without a
// parameter through every call; whoever computes a piece of a picture reads it before and after.
#pragma once

#include <cstdint>

namespace fast {

// A step done again on the careful path, on top of the fast path's try.
inline constexpr std::uint64_t kCarefulStepUnits = 3;
// A value of a cycle recorded with the careful step, for finishing an orbit on its cycle.
inline constexpr std::uint64_t kRecordedValueUnits = 32;
// A value of a cycle added to the sum, one by one or while looking for whole cycles.
inline constexpr std::uint64_t kAddedValueUnits = 1;
// A step of the literal engine, for a point the kernels hand over.
inline constexpr std::uint64_t kLiteralStepUnits = 16;

inline thread_local std::uint64_t work_units_on_this_thread = 0;

inline void add_work(std::uint64_t units) { work_units_on_this_thread += units; }
inline std::uint64_t work_done_on_this_thread() { return work_units_on_this_thread; }

}  // namespace fast
