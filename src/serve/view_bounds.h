// The four bounds of a view, as the page sends them: decimal texts read as the dialogue reads a
// number typed at its prompt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace serve {

struct ViewBound {
  std::string text;  // as it was sent
  long double value = 0;
};

struct ViewBounds {
  ViewBound amin;
  ViewBound amax;
  ViewBound bmin;
  ViewBound bmax;
};

// The number a text gives when typed at one of the dialogue's prompts (its first word, the rest
// ignored, as "3.1 x" gives 3.1); nullopt for a text without a word, a malformed word, or a value
// the parameter file cannot hold.
std::optional<long double> read_typed_bound(std::string_view text);

// The four bounds from the texts that find gives for "amin", "amax", "bmin" and "bmax" (null:
// not given); the fault, naming the bound ("bmin: not a number"), when one is missing or unread.
template <typename Find>
std::optional<std::string> read_view_bounds(Find find, ViewBounds& bounds) {
  struct Field {
    const char* key;
    ViewBound* bound;
  };
  const Field fields[] = {{"amin", &bounds.amin},
                          {"amax", &bounds.amax},
                          {"bmin", &bounds.bmin},
                          {"bmax", &bounds.bmax}};
  for (const Field& field : fields) {
    const std::string* text = find(std::string_view(field.key));
    if (text == nullptr) return std::string(field.key) + ": missing";
    const std::optional<long double> value = read_typed_bound(*text);
    if (!value) return std::string(field.key) + ": not a number";
    *field.bound = ViewBound{*text, *value};
  }
  return std::nullopt;
}

}  // namespace serve
