/*
 * Turns seconds written as text into whole milliseconds, in integer arithmetic throughout, so that
 * no decimal is rounded. The environment reader hands its value straight to the parser, which
 * walks the text once and accepts it only if nothing is left over.
 */
#include "job/autosave_setting.h"

#include <cstdlib>

namespace {

constexpr std::int64_t kLargestSeconds = 1'000'000;  // eleven days: more is a typing error

}  // namespace

std::optional<std::int64_t> parse_autosave_setting(const char* value, std::string& error) {
  // A variable set to nothing counts as unset.
  if (value == nullptr || *value == '\0') return kDefaultAutosaveMilliseconds;
  const std::string text = value;
  std::int64_t whole = 0, thousandths = 0;
  std::size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    whole = whole * 10 + (text[at] - '0');
    // Stopping here keeps whole from overflowing, however many digits follow.
    if (whole > kLargestSeconds) break;
  }
  bool well_formed = at > 0 && whole <= kLargestSeconds;
  if (well_formed && at < text.size() && text[at] == '.') {
    std::size_t decimals = 0;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++decimals) {
      if (decimals < 3) thousandths = thousandths * 10 + (text[at] - '0');
    }
    well_formed = decimals > 0 && decimals <= 3;
    // Pads to three digits: "2.5" leaves 5, which becomes 50, then 500, so the result is 2500.
    for (; decimals < 3; ++decimals) thousandths *= 10;
  }
  // The decimals must not carry the largest whole number past itself.
  if (!well_formed || at != text.size() || whole * 1000 + thousandths > kLargestSeconds * 1000) {
    error = "LYAPUNOV_AUTOSAVE=" + text +
            ": expected a number of seconds from 0 to 1000000 (0: no saving during the scan)";
    return std::nullopt;
  }
  return whole * 1000 + thousandths;
}

std::optional<std::int64_t> autosave_interval_from_environment(std::string& error) {
  return parse_autosave_setting(std::getenv("LYAPUNOV_AUTOSAVE"), error);
}
