// Which kernel runs: the best vector kernel this machine supports, unless a test asks for
// another; the portable kernel when the build has no vector kernels.
#if LYAPUNOV_HAVE_HWY
// First: it settles which instruction sets Highway builds for, here as in vector_kernel.cc.
#include "engine/fast/vector_kernel.h"
#endif

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/fast/orbit_kernel.h"

#if LYAPUNOV_HAVE_HWY
#if HWY_ARCH_X86
#include <cpuid.h>
#else
#include "hwy/highway.h"  // HWY_STATIC_DISPATCH
#endif
#include "hwy/targets.h"
#endif

namespace fast {
namespace {

// kBestKernel, kPortableKernel, or the only vector kernel a test allows. File-scope atomics
// because the choice is the process's: every worker thread's kernel call reads it, and the
// machine's processor decides it for all of them.
std::atomic<std::int64_t> selected{kBestKernel};
std::atomic<std::int64_t> last_run{kBestKernel};

#if LYAPUNOV_HAVE_HWY
// The kernels are picked here rather than through Highway's run-time library: loading that
// library costs milliseconds of start-up (it measures its timer), far more than this test.
struct TargetKernel {
  std::int64_t target;
  OrbitKernel kernel;
  bool (*supported)();
};

#if HWY_ARCH_X86
// What each instruction set of Highway requires of the processor.
bool avx3_supported() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
}
// Not every compiler knows these two feature names for __builtin_cpu_supports: ask CPUID.
bool f16c_and_lzcnt_supported() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & (1u << 29)) == 0) return false;
  return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
}
bool avx2_supported() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         f16c_and_lzcnt_supported();
}
bool sse4_supported() {
  return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("pclmul") &&
         __builtin_cpu_supports("aes");
}
bool ssse3_supported() { return __builtin_cpu_supports("ssse3"); }
#endif
bool always_supported() { return true; }

// The vector kernels built into this binary, best first.
constexpr TargetKernel kBuiltKernels[] = {
#if !HWY_ARCH_X86
    // Elsewhere only the instruction set the whole build assumes.
    {HWY_STATIC_TARGET, &HWY_STATIC_DISPATCH(vector_orbit_kernel_here), &always_supported},
#else
#if HWY_TARGETS & HWY_AVX3
    {HWY_AVX3, &N_AVX3::vector_orbit_kernel_here, &avx3_supported},
#endif
#if HWY_TARGETS & HWY_AVX2
    {HWY_AVX2, &N_AVX2::vector_orbit_kernel_here, &avx2_supported},
#endif
#if HWY_TARGETS & HWY_SSE4
    {HWY_SSE4, &N_SSE4::vector_orbit_kernel_here, &sse4_supported},
#endif
#if HWY_TARGETS & HWY_SSSE3
    {HWY_SSSE3, &N_SSSE3::vector_orbit_kernel_here, &ssse3_supported},
#endif
#if HWY_TARGETS & HWY_EMU128
    {HWY_EMU128, &N_EMU128::vector_orbit_kernel_here, &always_supported},
#endif
#if HWY_TARGETS & HWY_SCALAR
    {HWY_SCALAR, &N_SCALAR::vector_orbit_kernel_here, &always_supported},
#endif
#endif
};

const TargetKernel* best_kernel() {
  static const TargetKernel* best = [] {
    for (const TargetKernel& k : kBuiltKernels) {
      if (k.supported()) return &k;
    }
    return static_cast<const TargetKernel*>(nullptr);
  }();
  return best;
}

// The built kernel of a target; null when none is built for it.
const TargetKernel* built_kernel(std::int64_t id) {
  for (const TargetKernel& k : kBuiltKernels) {
    if (k.target == id) return &k;
  }
  return nullptr;
}

// A selection other than the portable kernel: the target asked for if this machine can run it
// (a request it cannot is refused), the best one otherwise.
std::int64_t runnable_selection(std::int64_t id) {
  if (id == kBestKernel) return id;
  const TargetKernel* k = built_kernel(id);
  return k != nullptr && k->supported() ? id : kBestKernel;
}
#endif

}  // namespace

std::vector<KernelTarget> runnable_kernel_targets() {
  std::vector<KernelTarget> targets;
#if LYAPUNOV_HAVE_HWY
  for (const TargetKernel& k : kBuiltKernels) {
    if (k.supported()) targets.push_back(KernelTarget{k.target, hwy::TargetName(k.target)});
  }
#endif
  targets.push_back(KernelTarget{kPortableKernel, "portable"});
  return targets;
}

void select_kernel_target(std::int64_t id) {
#if LYAPUNOV_HAVE_HWY
  // Checked here, once: a kernel call then only looks its target up.
  if (id != kPortableKernel) id = runnable_selection(id);
#endif
  selected.store(id);
}

std::int64_t last_kernel_target_run() { return last_run.load(); }

void run_orbit_kernel(const FastJob& job, const float* a, const float* b, std::size_t count,
                      float* exponents, std::uint8_t* needs_literal) {
#if LYAPUNOV_HAVE_HWY
  const std::int64_t id = selected.load(std::memory_order_relaxed);
  if (id != kPortableKernel) {
    const TargetKernel* k = id == kBestKernel ? best_kernel() : built_kernel(id);
    k->kernel(job, a, b, count, exponents, needs_literal);
    last_run.store(k->target, std::memory_order_relaxed);
    return;
  }
#endif
  portable_orbit_kernel(job, a, b, count, exponents, needs_literal);
  last_run.store(kPortableKernel, std::memory_order_relaxed);
}

}  // namespace fast
