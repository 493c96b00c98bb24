// The kernels that follow many orbits at once. A kernel either gives a point's exponent, equal
// bit for bit to the literal engine's, or marks the point for the literal engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/fast/fast_job.h"

namespace fast {

// For every i < count: exponents[i] is set and needs_literal[i] is 0, or needs_literal[i] is 1
// and exponents[i] is left to the literal engine.
using OrbitKernel = void (*)(const FastJob& job, const float* a, const float* b, std::size_t count,
                             float* exponents, std::uint8_t* needs_literal);

// The vector kernels step in runs of this many steps (whole passes, at least one): long enough
// to spread the cost of a run's bookkeeping, short enough that a flagged run is cheap to redo.
// After each run an orbit's x is compared with its x at the latest kRunStartsRemembered run
// starts and at a power-of-two pass (Brent's method), to find orbits that come round.
inline constexpr unsigned kStepsPerRun = 64;
inline constexpr std::size_t kRunStartsRemembered = 8;

// One point at a time in plain C++; the fallback when no vector kernel is built.
void portable_orbit_kernel(const FastJob& job, const float* a, const float* b, std::size_t count,
                           float* exponents, std::uint8_t* needs_literal);

// Kernel choice. The vector kernels come in one version per instruction set, picked at run time.
inline constexpr std::int64_t kBestKernel = 0;
inline constexpr std::int64_t kPortableKernel = -1;

struct KernelTarget {
  std::int64_t id = kBestKernel;
  std::string name;
};

// The kernels this binary holds that this machine can run, best first; the portable one last.
std::vector<KernelTarget> runnable_kernel_targets();
// Makes later runs use the given kernel (kBestKernel: the best one). Not to be changed while
// another thread runs a kernel.
void select_kernel_target(std::int64_t id);
// The kernel the latest run_orbit_kernel used.
std::int64_t last_kernel_target_run();

void run_orbit_kernel(const FastJob& job, const float* a, const float* b, std::size_t count,
                      float* exponents, std::uint8_t* needs_literal);

}  // namespace fast
