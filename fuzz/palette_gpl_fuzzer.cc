// The .gpl reader over any bytes: it must never crash, must fail only with a message naming the
// file, and whatever it accepts has 2 to 65536 colours and writes out as a .map that reads
// back to the same colours.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "export/palette_files.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PaletteRead read = read_gpl("fuzz.gpl", text);
  if (const auto* failure = std::get_if<platform::FileFailure>(&read)) {
    FUZZ_CHECK(failure->file == "fuzz.gpl" && !failure->action.empty());
    FUZZ_CHECK(failure->action.rfind("line ", 0) == 0 || failure->action.rfind("has ", 0) == 0);
    return 0;
  }
  const Palette& palette = std::get<Palette>(read);
  FUZZ_CHECK(!palette.name.empty() && palette.kind == PaletteKind::table);
  FUZZ_CHECK(palette.colours.size() >= kMinPaletteColours);
  FUZZ_CHECK(palette.colours.size() <= kMaxPaletteColours);
  const std::optional<std::string> written = write_map(palette);
  FUZZ_CHECK(written.has_value());
  const PaletteRead back = read_map("fuzz.map", *written);
  FUZZ_CHECK(std::holds_alternative<Palette>(back) &&
             std::get<Palette>(back).colours == palette.colours);
  return 0;
}
