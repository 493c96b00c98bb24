// The Lyapunov exponent of one point (a, b), in base 2.
#pragma once

#include <cstdint>

#include "engine/log_table.h"
#include "record/fractal_params.h"

inline constexpr std::uint16_t kWarmupBudget = 500;

struct ExponentSettings {
  bool use_a[kMaxSequenzChars + 1] = {};  // positions 1 to 20
  std::uint8_t seq_length = 0;
  float x0 = 0;
  std::uint16_t iterations = 0;
  float inv_ln2 = 0;                // S(1 / ln 2)
  float zero_derivative_value = 0;  // S(-e^10)
  bool operator==(const ExponentSettings&) const = default;
};

// The settings of a scan, derived from the job's record.
ExponentSettings exponent_settings_for(const FractalParams& params);

// The literal engine: every value carried in extended precision and rounded to single exactly
// where it is stored. This is the reference every faster path must equal bit for bit.
float literal_exponent(const ExponentSettings& settings, const LogTable& table, float a, float b);
