/*
 * Turns a comma-separated text into CardSettings, all or nothing. parse_card_settings cuts out and
 * trims the items and has apply_item change a local copy, which reaches the caller only when every
 * item was good. The first bad item stops the work, and its message travels up to
 * card_settings_from_environment, which puts the variable's name in front.
 */
#include "platform/card/card_settings.h"

#include <charconv>
#include <cstdlib>

namespace platform {
namespace {

// Strips spaces only, not tabs. The result is a view into text and lives no longer than it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A decimal number made of digits only, within [low, high].
bool parse_number(std::string_view text, std::uint32_t low, std::uint32_t high,
                  std::uint32_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // from_chars takes no sign or leading space for an unsigned type and reports overflow in status;
  // stop == end refuses a tail, as in "64k". value may be changed even when the answer is false.
  const auto [stop, status] = std::from_chars(text.data(), end, value);
  return status == std::errc() && stop == end && value >= low && value <= high;
}

std::string quoted(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result += '"';
  result.append(text.data(), text.size());
  result += '"';
  return result;
}

// Applies one item to settings; returns false with error set when it is malformed.
bool apply_item(std::string_view item, CardSettings& settings, std::string& error) {
  // Without '=' the key is the whole item. "pitch=" does have a value, an empty one, and so gets
  // the message about pitch rather than "unknown item".
  const std::size_t equals = item.find('=');
  const std::string_view key = item.substr(0, equals);
  const std::string_view value =
      equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
  const bool has_value = equals != std::string_view::npos;

  if (!has_value) {
    if (item == "none") {
      settings.has_vbe = false;
    } else if (item == "no112") {
      settings.supports_mode_112h = false;
    } else if (item == "setfail") {
      settings.set_mode_fails = true;
    } else {
      error = "unknown item " + quoted(item);
      return false;
    }
    return true;
  }

  std::uint32_t number = 0;
  if (key == "granularity") {
    // The text itself is compared, so "04" is refused and parse_number cannot fail here.
    if (value == "4" || value == "16" || value == "64") {
      parse_number(value, 4, 64, number);
    } else {
      error = "granularity must be 4, 16 or 64 (KiB), not " + quoted(value);
      return false;
    }
    settings.granularity_kib = static_cast<std::uint16_t>(number);
  } else if (key == "window") {
    if (value == "A" || value == "a") {
      settings.writable_window_b = false;
    } else if (value == "B" || value == "b") {
      settings.writable_window_b = true;
    } else {
      error = "window must be A or B, not " + quoted(value);
      return false;
    }
  } else if (key == "winfunc") {
    if (value == "direct") {
      settings.window_function_null = false;
    } else if (value == "null") {
      settings.window_function_null = true;
    } else {
      error = "winfunc must be direct or null, not " + quoted(value);
      return false;
    }
  } else if (key == "pitch") {
    // The upper limit is what fits the 16-bit field, so the cast below loses nothing.
    if (!parse_number(value, 1920, 65535, number)) {
      error = "pitch must be a whole number of bytes from 1920 to 65535, not " + quoted(value);
      return false;
    }
    settings.bytes_per_line = static_cast<std::uint16_t>(number);
  } else if (key == "memory") {
    // 128 passes; 100 is in range but leaves 36 when divided by 64, and is refused.
    if (!parse_number(value, 64, 65536, number) || number % 64 != 0) {
      error = "memory must be a multiple of 64 KiB from 64 to 65536, not " + quoted(value);
      return false;
    }
    settings.memory_kib = number;
  } else {
    error = "unknown item " + quoted(item);
    return false;
  }
  return true;
}

}  // namespace

bool parse_card_settings(std::string_view text, CardSettings& settings, std::string& error) {
  CardSettings result;
  if (trimmed(text).empty()) {
    settings = result;
    return true;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // For the last item comma is npos, and substr cuts the overlong count at the end of text.
    // After a trailing comma start equals text.size(), which substr still allows: the item is
    // empty and is refused.
    const std::string_view item = trimmed(text.substr(start, comma - start));
    if (item.empty()) {
      error = "empty item in " + quoted(text);
      return false;
    }
    // Items apply from left to right, so a later "pitch=" replaces an earlier one.
    if (!apply_item(item, result, error)) return false;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  settings = result;
  return true;
}

std::optional<CardSettings> card_settings_from_environment(std::string& error) {
  const char* text = std::getenv("LYAPUNOV_VBE");
  CardSettings settings;
  std::string item_error;
  // An unset variable skips the parsing and leaves the defaults.
  if (text != nullptr && !parse_card_settings(text, settings, item_error)) {
    error = "LYAPUNOV_VBE: " + item_error;
    return std::nullopt;
  }
  return settings;
}

}  // namespace platform
