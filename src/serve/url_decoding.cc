/*
 * Copies the text byte by byte, undoing escapes in a single pass and giving up at the first
 * malformed one.
 */
#include "serve/url_decoding.h"

namespace serve {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> url_decode(std::string_view text, PlusSign plus) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus == PlusSign::kBlank) {
      decoded += ' ';
    } else if (c != '%') {
      decoded += c;
    } else {
      // A '%' needs two characters after it: "%4" at the end leaves 2 and is refused.
      if (text.size() - i < 3) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%2e" gives 2 * 16 + 14 = 46, a full stop.
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return decoded;
}

}  // namespace serve
