// The two settings read from the environment, LYAPUNOV_VBE and LYAPUNOV_DISPLAY, over any text.
// A card setting that is accepted must describe a card that either refuses mode 112h or keeps
// every pixel written through its banks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/card/emulated_card.h"
#include "platform/view/display_setting.h"
#include "vesa/vesa.h"

namespace {

// Larger cards cost more to clear than the check is worth per input.
constexpr std::uint32_t kMaxCardKib = 8192;

bool same_settings(const platform::CardSettings& a, const platform::CardSettings& b) {
  return a.has_vbe == b.has_vbe && a.supports_mode_112h == b.supports_mode_112h &&
         a.set_mode_fails == b.set_mode_fails && a.granularity_kib == b.granularity_kib &&
         a.writable_window_b == b.writable_window_b &&
         a.window_function_null == b.window_function_null && a.bytes_per_line == b.bytes_per_line &&
         a.memory_kib == b.memory_kib;
}

void check_card(const platform::CardSettings& settings) {
  FUZZ_CHECK(settings.granularity_kib == 4 || settings.granularity_kib == 16 ||
             settings.granularity_kib == 64);
  FUZZ_CHECK(settings.bytes_per_line >= 1920);
  FUZZ_CHECK(settings.memory_kib >= 64 && settings.memory_kib % 64 == 0);
  if (settings.memory_kib > kMaxCardKib) return;

  platform::EmulatedCard card(settings);
  platform::set_video_bios(&card);
  const bool usable = vesa_init(kMode640x480TrueColour);
  const bool fits = std::size_t{480} * settings.bytes_per_line <= settings.memory_kib * 1024u;
  if (!settings.has_vbe || !settings.supports_mode_112h || settings.set_mode_fails || !fits) {
    FUZZ_CHECK(!usable);
  }
  if (usable) {
    // Corners, and pixels on both sides of where a 64 KiB bank ends in the default pitch.
    const int points[][2] = {{0, 0},   {639, 0}, {0, 479}, {639, 479},
                             {84, 34}, {85, 34}, {86, 34}, {319, 240}};
    std::uint8_t level = 1;
    for (const auto& p : points) {
      vesa_put_pixel(p[0], p[1], level, static_cast<std::uint8_t>(level + 1),
                     static_cast<std::uint8_t>(level + 2));
      level = static_cast<std::uint8_t>(level + 3);
    }
    level = 1;
    for (const auto& p : points) {
      std::uint8_t red = 0, green = 0, blue = 0;
      vesa_get_pixel(p[0], p[1], red, green, blue);
      FUZZ_CHECK(red == level && green == level + 1 && blue == level + 2);
      level = static_cast<std::uint8_t>(level + 3);
    }
  }
  platform::set_video_bios(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  platform::CardSettings settings;
  settings.bytes_per_line = 4000;  // a marker: a refused setting must leave it alone
  const platform::CardSettings before = settings;
  std::string error;
  if (platform::parse_card_settings(text, settings, error)) {
    check_card(settings);
  } else {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(error.find('\n') == std::string::npos || text.find('\n') != std::string::npos);
    FUZZ_CHECK(same_settings(settings, before));
  }

  // The environment holds no NUL: the display setting sees the text up to the first one.
  const std::string value(text.substr(0, text.find('\0')));
  std::string display_error;
  const auto choice = platform::parse_display_setting(value.c_str(), display_error);
  if (!choice) FUZZ_CHECK(!display_error.empty());
  if (value.empty()) FUZZ_CHECK(choice == platform::DisplayChoice::kAutomatic);
  return 0;
}
