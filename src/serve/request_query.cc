/*
 * Splits a query into decoded fields, then reads the colour options out of them. read_query fills
 * a QueryFields in which each key stands once, so find() has only one value to give. Both readers
 * return the fault as text, or nothing on success, and stop at the first fault.
 */
#include "serve/request_query.h"

#include <algorithm>

#include "export/builtin_palettes.h"
#include "serve/url_decoding.h"

namespace serve {

// The pointer leads into fields and holds only until they are changed.
const std::string* QueryFields::find(std::string_view key) const {
  for (const auto& [name, value] : fields) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<std::string> read_query(std::string_view query, QueryFields& out) {
  out.fields.clear();
  while (!query.empty()) {
    const std::size_t ampersand = query.find('&');
    const std::string_view part = query.substr(0, ampersand);
    // Moved past the part before anything can skip it, so that an empty part, as in "a=1&&b=2",
    // cannot keep the loop on the same spot.
    query.remove_prefix(ampersand == std::string_view::npos ? query.size() : ampersand + 1);
    if (part.empty()) continue;
    // Only the first '=' divides: "a=b=c" gives the key "a" and the value "b=c".
    const std::size_t equals = part.find('=');
    const auto key = url_decode(part.substr(0, equals), PlusSign::kBlank);
    const auto value =
        url_decode(equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1),
                   PlusSign::kBlank);
    if (!key || !value) return "malformed %-escape in the query";
    // Keys are compared once decoded, so "a=1&%61=2" counts as giving "a" twice.
    if (out.find(*key) != nullptr) return "the query gives " + *key + " twice";
    out.fields.emplace_back(std::move(*key), std::move(*value));
  }
  return std::nullopt;
}

std::optional<std::string> read_colour_request(const QueryFields& query, ColourRequest& colour) {
  // Options the query leaves out get their defaults, whatever the caller's object held. After a
  // fault, those read before it stay set.
  colour = ColourRequest{};
  if (const std::string* palette = query.find("palette")) {
    const auto& names = palette_names();
    if (std::find(names.begin(), names.end(), *palette) == names.end()) {
      return "palette: not a built-in palette";
    }
    colour.palette = *palette;
  }
  if (const std::string* range = query.find("range")) {
    const ParsedRange parsed = parse_exponent_range(*range);
    if (!parsed.range) return "range: " + parsed.fault;
    colour.range = parsed.range;
  }
  if (const std::string* equalize = query.find("equalize")) {
    if (*equalize != "0" && *equalize != "1") return "equalize: 1 or 0 is needed";
    colour.equalise = *equalize == "1";
  }
  if (const std::string* background = query.find("background")) {
    const std::optional<PixelColour> parsed = parse_background(*background);
    if (!parsed) return "background: RRGGBB in hexadecimal is needed";
    colour.background = *parsed;
    colour.background_given = true;
  }
  // Checked after all the options are read, so their order in the query does not matter.
  // "equalize=0" beside a range passes, as it asks for nothing.
  if (colour.range && colour.equalise) return "range and equalize exclude each other";
  if (colour.palette == "classic" && (colour.range || colour.equalise)) {
    return "the classic palette takes neither range nor equalize";
  }
  return std::nullopt;
}

}  // namespace serve
