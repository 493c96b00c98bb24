// A JSON object of string values only, as the page posts it: {"job": "sample", "amin": "3.1"}.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace serve {

using JsonFields = std::vector<std::pair<std::string, std::string>>;

// The object's keys and values, unescaped (\uXXXX, surrogate pairs too, as UTF-8), in their
// order; the fault when the text is not one such object (nesting, numbers, a lone surrogate,
// a raw control character in a string, anything after the object but blanks) or gives a key
// twice. Bytes above 0x7F stand as they are; what reads them checks them.
std::optional<std::string> read_flat_json_object(std::string_view text, JsonFields& fields);

}  // namespace serve
