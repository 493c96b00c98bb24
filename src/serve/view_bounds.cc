#include "serve/view_bounds.h"

#include <cmath>

#include "param_file/typed_values.h"

namespace serve {

std::optional<long double> read_typed_bound(std::string_view text) {
  const std::optional<long double> value = read_typed_real(text);
  // The reader refuses what 80 bits cannot hold; a bound must never be infinite or NaN.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace serve
