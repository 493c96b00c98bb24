// Which kernel runs: the best vector kernel this machine supports, unless a test asks for
// another; the portable kernel when the build has no vector kernels.
#include <atomic>

#include "engine/fast/orbit_kernel.h"

namespace fast {

#if LYAPUNOV_HAVE_HWY
// In vector_kernel.cc.
void vector_orbit_kernel(const FastJob& job, const float* a, const float* b, std::size_t count,
                         float* exponents, std::uint8_t* needs_literal);
std::int64_t vector_kernel_target();
std::vector<KernelTarget> vector_kernel_targets();
void restrict_vector_kernel(std::int64_t target);
#endif

namespace {

std::atomic<std::int64_t> selected{kBestKernel};
std::atomic<std::int64_t> last_run{kBestKernel};

}  // namespace

std::vector<KernelTarget> runnable_kernel_targets() {
  std::vector<KernelTarget> targets;
#if LYAPUNOV_HAVE_HWY
  targets = vector_kernel_targets();
#endif
  targets.push_back(KernelTarget{kPortableKernel, "portable"});
  return targets;
}

void select_kernel_target(std::int64_t id) {
  selected.store(id);
#if LYAPUNOV_HAVE_HWY
  if (id != kPortableKernel) restrict_vector_kernel(id);
#endif
}

std::int64_t last_kernel_target_run() { return last_run.load(); }

void run_orbit_kernel(const FastJob& job, const float* a, const float* b, std::size_t count,
                      float* exponents, std::uint8_t* needs_literal) {
#if LYAPUNOV_HAVE_HWY
  if (selected.load(std::memory_order_relaxed) != kPortableKernel) {
    vector_orbit_kernel(job, a, b, count, exponents, needs_literal);
    last_run.store(vector_kernel_target(), std::memory_order_relaxed);
    return;
  }
#endif
  portable_orbit_kernel(job, a, b, count, exponents, needs_literal);
  last_run.store(kPortableKernel, std::memory_order_relaxed);
}

}  // namespace fast
