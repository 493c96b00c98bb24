/*
 * Takes the fault settings from the environment; a variable that is missing or not a plain decimal
 * count in range leaves its own setting at the default.
 */
#include "fault_programs/fault_settings.h"

#include <cerrno>
#include <cstdlib>

namespace fault_injection {

std::optional<long> fault_count(const char* text, long least) {
  // strtol would skip leading blanks and accept a sign, so the first character must be a digit.
  if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || errno == ERANGE || value < least) return std::nullopt;
  return value;
}

FaultSettings fault_settings_from_environment() {
  FaultSettings settings;
  settings.failing_write = fault_count(std::getenv("LYAPUNOV_FAULT_WRITE"), 1);
  settings.kill_after_rename = fault_count(std::getenv("LYAPUNOV_FAULT_KILL_AFTER_RENAME"), 0);
  if (const auto limit = fault_count(std::getenv("LYAPUNOV_HEAP_LIMIT"), 0)) {
    settings.heap_limit_bytes = static_cast<std::size_t>(*limit);
  }
  return settings;
}

}  // namespace fault_injection
