// LYAPUNOV_VBE: what kind of card the emulated one is, from a comma-separated list of items
// (such as "granularity=16,window=B"), so that the display code meets the cards it must serve.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How the card differs from a plain VBE 1.2 card with mode 112h; each item of the setting
// that changes a field is named beside it.
struct CardSettings {
  bool has_vbe = true;                  // "none" clears it
  bool supports_mode_112h = true;       // "no112" clears it
  bool set_mode_fails = false;          // "setfail"
  std::uint16_t granularity_kib = 64;   // "granularity=4|16|64"
  bool writable_window_b = false;       // "window=B"
  bool window_function_null = false;    // "winfunc=null"
  std::uint16_t bytes_per_line = 1920;  // "pitch=N", at least 1920
  std::uint32_t memory_kib = 4096;      // "memory=N", a multiple of 64
};

// Parses a comma-separated LYAPUNOV_VBE value (empty: all defaults). On success settings holds
// the defaults changed by the items; on a malformed value returns false, sets error to a
// one-line description and leaves settings alone.
bool parse_card_settings(std::string_view text, CardSettings& settings, std::string& error);

// The settings LYAPUNOV_VBE asks for (the defaults when it is unset); on a malformed value
// nothing, with error set to a one-line description naming the variable.
std::optional<CardSettings> card_settings_from_environment(std::string& error);

}  // namespace platform
