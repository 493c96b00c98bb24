// LYAPUNOV_AUTOSAVE: how often a scan saves its job, in seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline constexpr std::int64_t kDefaultAutosaveMilliseconds = 30'000;

// Parses the value of LYAPUNOV_AUTOSAVE (nullptr when unset, which gives the default): a number
// of seconds, with up to three decimals (0 turns saving during the scan off). On a malformed
// value returns nothing and sets error to a one-line description.
std::optional<std::int64_t> parse_autosave_setting(const char* value, std::string& error);

// The interval in milliseconds that LYAPUNOV_AUTOSAVE asks for (0: off), or nothing with error
// set when the value is malformed.
std::optional<std::int64_t> autosave_interval_from_environment(std::string& error);
