/*
 * Two file-wide variables carry the settings and the table from their setters to
 * lyapunov_exponent, so both setters must run first. literal_stand_in touches neither.
 */
#include "support/prepared_engine.h"

#include <cassert>

namespace {

ExponentSettings prepared_settings;
const LogTable* table_in_use = nullptr;

}  // namespace

void prepare_exponent_settings(const FractalParams& params) {
  prepared_settings = exponent_settings_for(params);
}

void use_log_table(const LogTable* table) { table_in_use = table; }

const ExponentSettings& current_exponent_settings() { return prepared_settings; }

float lyapunov_exponent(float a, float b) {
  assert(table_in_use != nullptr);
  return literal_exponent(prepared_settings, *table_in_use, a, b);
}

std::function<float(float a, float b)> literal_stand_in(const FractalParams& params,
                                                        const LogTable& table) {
  // The settings are worked out once and kept by value, while the table is captured by reference.
  return [settings = exponent_settings_for(params), &table](float a, float b) {
    return literal_exponent(settings, table, a, b);
  };
}
