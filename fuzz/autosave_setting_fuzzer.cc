// The LYAPUNOV_AUTOSAVE value over any text. A value is accepted exactly when it is digits with
// up to three decimals and at most 1000000 seconds; an accepted interval reads back the same
// from its own form with three decimals; a refusal is one line that names the variable.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_check.h"
#include "job/autosave_setting.h"

namespace {

constexpr std::int64_t kLargestMilliseconds = 1'000'000'000;

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The milliseconds of text of the form DIGITS or DIGITS.D, DIGITS.DD, DIGITS.DDD, read by
// std::from_chars rather than the parser's own loop (past 2^63 - 1 ms: the largest value);
// nothing for any other form.
std::optional<std::int64_t> well_formed_value(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string decimals(point == std::string_view::npos ? std::string_view()
                                                       : text.substr(point + 1));
  if (whole.empty() || !all_digits(whole) || !all_digits(decimals)) return std::nullopt;
  if (point != std::string_view::npos && (decimals.empty() || decimals.size() > 3)) {
    return std::nullopt;
  }
  decimals.resize(3, '0');
  std::int64_t seconds = 0, thousandths = 0;
  const auto [end, status] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
  FUZZ_CHECK(end == whole.data() + whole.size());
  std::from_chars(decimals.data(), decimals.data() + 3, thousandths);
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  if (status == std::errc::result_out_of_range || seconds > (kMost - thousandths) / 1000) {
    return kMost;
  }
  return seconds * 1000 + thousandths;
}

std::string as_seconds(std::int64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(milliseconds / 1000),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The environment holds no NUL: the setting is the text up to the first one.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string value(input.substr(0, input.find('\0')));

  std::string error;
  const std::optional<std::int64_t> interval = parse_autosave_setting(value.c_str(), error);
  const std::optional<std::int64_t> expected = well_formed_value(value);

  if (value.empty()) {
    FUZZ_CHECK(interval == kDefaultAutosaveMilliseconds);
    return 0;
  }
  const bool in_range = expected && *expected <= kLargestMilliseconds;
  FUZZ_CHECK(interval.has_value() == in_range);
  if (interval) {
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(*interval >= 0 && *interval <= kLargestMilliseconds);
    FUZZ_CHECK(*interval == *expected);
    std::string again_error;
    FUZZ_CHECK(parse_autosave_setting(as_seconds(*interval).c_str(), again_error) == *interval);
  } else {
    FUZZ_CHECK(error.rfind("LYAPUNOV_AUTOSAVE=", 0) == 0);
    FUZZ_CHECK(std::count(error.begin(), error.end(), '\n') ==
               std::count(value.begin(), value.end(), '\n'));
  }
  return 0;
}
