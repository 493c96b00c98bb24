// The .map reader over any bytes: it must never crash, must fail only with a message naming the
// file and (but for the count of colours) the line, and whatever it accepts has 2 to 65536
// colours, writes out as a .map that reads back equal, and takes its ends at the range's ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "export/colour_rule.h"
#include "export/palette_files.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PaletteRead read = read_map("fuzz.map", text);
  if (const auto* failure = std::get_if<platform::FileFailure>(&read)) {
    FUZZ_CHECK(failure->file == "fuzz.map" && !failure->action.empty());
    FUZZ_CHECK(failure->action.rfind("line ", 0) == 0 || failure->action.rfind("has ", 0) == 0);
    return 0;
  }
  const Palette& palette = std::get<Palette>(read);
  FUZZ_CHECK(palette.name == "fuzz" && palette.kind == PaletteKind::table);
  FUZZ_CHECK(palette.colours.size() >= kMinPaletteColours);
  FUZZ_CHECK(palette.colours.size() <= kMaxPaletteColours);
  const std::optional<std::string> written = write_map(palette);
  FUZZ_CHECK(written.has_value());
  const PaletteRead back = read_map("fuzz.map", *written);
  FUZZ_CHECK(std::holds_alternative<Palette>(back) && std::get<Palette>(back) == palette);
  const ColourRule rule(palette, ExponentRange{-1.0, 1.0});
  FUZZ_CHECK(rule.colour_of(-1.0f) == palette.colours.front());
  FUZZ_CHECK(rule.colour_of(1.0f) == palette.colours.back());
  return 0;
}
