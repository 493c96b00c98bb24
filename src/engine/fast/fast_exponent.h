// Exponents of many points at once, equal bit for bit to literal_exponent's: the kernels take
// what their double arithmetic can vouch for, the literal engine the rest.
#pragma once

#include <cstddef>

#include "engine/fast/fast_job.h"

namespace fast {

// exponents[i] := literal_exponent(a[i], b[i]) for i < count, under the settings and table the
// job was made from. When the job's stop is raised the work ends early, leaving any of the
// entries unset or wrong, and false is returned.
bool fast_exponents(const FastJob& job, const float* a, const float* b, std::size_t count,
                    float* exponents);

}  // namespace fast
