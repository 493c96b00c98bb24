// The vector kernel's entry points, one per instruction set: vector_kernel.cc defines them, once
// per Highway target, and kernel_choice.cc picks among them. Included before any Highway header,
// so that both files build for the same instruction sets.
#pragma once

// Lanes are kept in arrays of vectors, which sizeless vector types do not allow. Of the x86
// instruction sets, only those kernel_choice.cc detects.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS \
  (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV | HWY_AVX3_DL)
#endif

#include <type_traits>

#include "engine/fast/orbit_kernel.h"
#include "hwy/detect_targets.h"

namespace fast {

// The function an OrbitKernel points to: each declaration below declares one.
using VectorKernel = std::remove_pointer_t<OrbitKernel>;

// In Highway's namespace of each instruction set it builds for.
#if HWY_TARGETS & HWY_AVX3
namespace N_AVX3 {
VectorKernel vector_orbit_kernel_here;
}
#endif
#if HWY_TARGETS & HWY_AVX2
namespace N_AVX2 {
VectorKernel vector_orbit_kernel_here;
}
#endif
#if HWY_TARGETS & HWY_SSE4
namespace N_SSE4 {
VectorKernel vector_orbit_kernel_here;
}
#endif
#if HWY_TARGETS & HWY_SSSE3
namespace N_SSSE3 {
VectorKernel vector_orbit_kernel_here;
}
#endif
#if HWY_TARGETS & HWY_NEON
namespace N_NEON {
VectorKernel vector_orbit_kernel_here;
}
#endif
#if HWY_TARGETS & HWY_PPC8
namespace N_PPC8 {
VectorKernel vector_orbit_kernel_here;
}
#endif
#if HWY_TARGETS & HWY_WASM
namespace N_WASM {
VectorKernel vector_orbit_kernel_here;
}
#endif
#if HWY_TARGETS & HWY_WASM_EMU256
namespace N_WASM_EMU256 {
VectorKernel vector_orbit_kernel_here;
}
#endif
#if HWY_TARGETS & HWY_EMU128
namespace N_EMU128 {
VectorKernel vector_orbit_kernel_here;
}
#endif
#if HWY_TARGETS & HWY_SCALAR
namespace N_SCALAR {
VectorKernel vector_orbit_kernel_here;
}
#endif

}  // namespace fast
