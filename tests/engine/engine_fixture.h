// Shared set-up of the engine tests: one filled table for the whole run, and settings made
// from a small parameter record.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "engine/exponent.h"
#include "engine/log_table.h"
#include "record/fractal_params.h"
#include "support/prepared_engine.h"

namespace engine_test {

inline const LogTable& filled_log_table() {
  static LogTable* table = [] {
    auto* t = new LogTable;
    build_log_table(*t);
    return t;
  }();
  return *table;
}

inline std::uint32_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }
inline float float_of(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Makes the engine read `table` and settings for the given sequence, start value and passes.
inline void use_settings(const std::string& sequenz, float x0, std::uint16_t iterations,
                         const LogTable& table = filled_log_table()) {
  FractalParams params;
  params.sequenz = sequenz;
  params.growth_rate = x0;
  params.iterations = iterations;
  prepare_exponent_settings(params);
  use_log_table(&table);
}

}  // namespace engine_test
