/*
 * Splits a pattern once into the text around its number, so that naming a frame is a plain join.
 */
#include "export/frame_pattern.h"

std::optional<FramePattern> parse_frame_pattern(std::string_view text) {
  FramePattern pattern;
  bool number_seen = false;
  std::string* part = &pattern.before;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *part += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    if (number_seen) return std::nullopt;
    std::size_t j = i + 1;
    // After the 0 comes exactly one digit, 1 to 9: %05d sets 5, while %5d and %010d are refused.
    if (j < text.size() && text[j] == '0') {
      ++j;
      if (j >= text.size() || text[j] < '1' || text[j] > '9') return std::nullopt;
      pattern.digits = static_cast<unsigned>(text[j] - '0');
      ++j;
    }
    if (j >= text.size() || text[j] != 'd') return std::nullopt;
    number_seen = true;
    part = &pattern.after;
    i = j;
  }
  if (!number_seen) return std::nullopt;
  return pattern;
}

std::string frame_name(const FramePattern& pattern, std::uint32_t frame) {
  std::string number = std::to_string(frame);
  // With 5 digits, 42 becomes 00042 and 123456 stays whole.
  if (number.size() < pattern.digits) number.insert(0, pattern.digits - number.size(), '0');
  return pattern.before + number + pattern.after;
}
