// The export's --size value over any text. A size is accepted exactly when the text is
// WIDTHxHEIGHT, each side one to five decimal digits worth 1 to 65535; an accepted size is the
// value of its digits and reads back the same from its own text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "export/export_options.h"
#include "fuzz_check.h"

namespace {

// The value of one side as the documented form reads it, through std::stoul rather than the
// parser's own loop; nothing when it is no side of 1 to 65535 in one to five digits.
std::optional<std::uint32_t> documented_side(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(std::string(digits));
  if (value < 1 || value > kLargestSide) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string text_of(const PictureSize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<PictureSize> parsed = parse_picture_size(text);

  const std::size_t cross = text.find('x');
  std::optional<std::uint32_t> width, height;
  if (cross != std::string::npos) {
    width = documented_side(std::string_view(text).substr(0, cross));
    height = documented_side(std::string_view(text).substr(cross + 1));
  }
  FUZZ_CHECK(parsed.has_value() == (width && height));
  if (!parsed) return 0;

  FUZZ_CHECK(parsed->width >= 1 && parsed->width <= kLargestSide);
  FUZZ_CHECK(parsed->height >= 1 && parsed->height <= kLargestSide);
  FUZZ_CHECK(parsed->width == *width && parsed->height == *height);
  const std::optional<PictureSize> again = parse_picture_size(text_of(*parsed));
  FUZZ_CHECK(again && again->width == parsed->width && again->height == parsed->height);
  return 0;
}
