// A request's query: its fields decoded, and the colour options the tiles and the download take.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/export_options.h"

namespace serve {

struct QueryFields {
  std::vector<std::pair<std::string, std::string>> fields;  // decoded, in their order
  // The value of a key; null when the query does not hold it.
  const std::string* find(std::string_view key) const;
};

// The fields of a query (the text after '?', without it): KEY=VALUE parts between '&', each
// decoded with '+' as a blank; a part without '=' has an empty value, empty parts are skipped.
// The fault when an escape is malformed or a key stands twice (which of two values is meant
// would otherwise depend on who reads them).
std::optional<std::string> read_query(std::string_view query, QueryFields& out);

// palette, range, equalize and background as lyapunov-export takes them, a built-in palette's
// name only (no file name from a request is ever opened): the fault when one is malformed or
// they do not go together. Other keys are left to the caller.
std::optional<std::string> read_colour_request(const QueryFields& query, ColourRequest& colour);

}  // namespace serve
