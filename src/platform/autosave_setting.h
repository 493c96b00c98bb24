// LYAPUNOV_AUTOSAVE: how often a scan saves its job, in seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

inline constexpr std::int64_t kDefaultAutosaveMilliseconds = 30'000;

// Parses the value of LYAPUNOV_AUTOSAVE (nullptr when unset, which gives the default): a number
// of seconds, with up to three decimals (0 turns saving during the scan off). On a malformed
// value returns nothing and sets error to a one-line description.
std::optional<std::int64_t> parse_autosave_setting(const char* value, std::string& error);

// The interval in milliseconds from the environment (0: off); a malformed value ends the
// program with exit code 1 before anything is written.
std::int64_t autosave_interval_ms();

// Milliseconds of a clock that never goes back, for measuring intervals.
std::int64_t monotonic_ms();

}  // namespace platform
