// Percent-escapes of a request's target undone, one path segment or query field at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace serve {

// Whether '+' stands for a blank: in a query's keys and values (as forms send them), never in
// the path, where it is the plus sign itself.
enum class PlusSign { kPlus, kBlank };

// The text with each %XX (hexadecimal digits in either case) replaced by its byte, any byte
// NUL included; nullopt when a '%' is not followed by two hexadecimal digits. Decoded once
// only: "%252e" gives "%2e", never ".".
std::optional<std::string> url_decode(std::string_view text, PlusSign plus = PlusSign::kPlus);

}  // namespace serve
