// The display code on the emulated card, in every window layout the card can be set up with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>

#include "platform/card/emulated_card.h"
#include "vesa/vesa.h"

namespace {

using Layout = std::tuple<std::uint16_t /*granularity*/, bool /*window B*/,
                          bool /*window function null*/, std::uint16_t /*pitch*/>;

// The three colours follow different formulas, cut to a byte, so that swapped channels or shifted
// pixels show up. At (100, 2) red is 702 mod 256 = 190, green 25 ^ 6 = 31 and blue 213.
std::uint8_t red_of(std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(x * 7 + y); }
std::uint8_t green_of(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint8_t>((x >> 2) ^ (y * 3));
}
std::uint8_t blue_of(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint8_t>(x * y + 13);
}

class VesaOnEmulatedCardTest : public ::testing::TestWithParam<Layout> {
 protected:
  // The cards are locals of the test bodies and are gone by now, so the address registered there
  // must not stay in use.
  void TearDown() override { platform::set_video_bios(nullptr); }
  static platform::CardSettings settings_of(const Layout& layout) {
    const auto [granularity, window_b, function_null, pitch] = layout;
    platform::CardSettings settings;
    settings.granularity_kib = granularity;
    settings.writable_window_b = window_b;
    settings.window_function_null = function_null;
    settings.bytes_per_line = pitch;
    return settings;
  }
};

TEST_P(VesaOnEmulatedCardTest, APictureWrittenPixelByPixelReadsBackIdentical) {
  const auto [granularity, window_b, function_null, pitch] = GetParam();
  platform::EmulatedCard card(settings_of(GetParam()));
  platform::set_video_bios(&card);

  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  ASSERT_TRUE(card.mode_set());
  for (std::int32_t y = 0; y < 480; ++y) {
    for (std::int32_t x = 0; x < 640; ++x) {
      vesa_put_pixel(x, y, red_of(x, y), green_of(x, y), blue_of(x, y));
    }
  }

  // Mismatches are counted and checked once at the end, so that a fault over the whole screen
  // gives one failure and not 307200.
  int read_mismatches = 0;
  int memory_mismatches = 0;
  const std::uint8_t* memory = card.memory();
  for (std::int32_t y = 0; y < 480; ++y) {
    for (std::int32_t x = 0; x < 640; ++x) {
      std::uint8_t red = 0, green = 0, blue = 0;
      vesa_get_pixel(x, y, red, green, blue);
      if (red != red_of(x, y) || green != green_of(x, y) || blue != blue_of(x, y)) {
        ++read_mismatches;
      }
      // Looking into the card's memory catches an address error that writing and reading share and
      // that would cancel out in the read-back. At pitch 2048 pixel (10, 2) is expected at 30 +
      // 4096 = 4126, blue first.
      const std::size_t address = std::size_t(x) * 3 + std::size_t(y) * pitch;
      if (memory[address] != blue_of(x, y) || memory[address + 1] != green_of(x, y) ||
          memory[address + 2] != red_of(x, y)) {
        ++memory_mismatches;
      }
    }
  }
  EXPECT_EQ(read_mismatches, 0);
  EXPECT_EQ(memory_mismatches, 0);

  // The window moved by the card's own window function whenever it offers one.
  if (function_null) {
    EXPECT_EQ(card.switches_by_far_call(), 0u);
    EXPECT_GT(card.switches_by_interrupt(), 0u);
  } else {
    EXPECT_EQ(card.switches_by_interrupt(), 0u);
    EXPECT_GT(card.switches_by_far_call(), 0u);
  }
}

// The scan's writer against vesa_put_pixel on the same card: the same memory, the same count of
// bytes written and the same window moves, over every bank boundary of the screen, also when a
// read elsewhere moves the window between two pixels (as the autosave's read of the screen does)
// and for pixels off the screen.
TEST_P(VesaOnEmulatedCardTest, ThePixelWriterLeavesWhatVesaPutPixelLeaves) {
  const bool window_b = std::get<1>(GetParam());
  enum class Way { kPutPixel, kWriter };
  // Both ways run the same sequence, each on a card of its own, so the counters can be compared
  // directly. A failed ASSERT leaves the lambda and not the test.
  const auto paint = [](platform::EmulatedCard& card, Way way) {
    platform::set_video_bios(&card);
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    std::optional<VesaPixelWriter> writer;
    // Built after vesa_init, when the mode it writes to has been set.
    if (way == Way::kWriter) writer.emplace();
    const auto put = [&writer](std::int32_t x, std::int32_t y) {
      if (writer) {
        writer->put_pixel(x, y, red_of(x, y), green_of(x, y), blue_of(x, y));
      } else {
        vesa_put_pixel(x, y, red_of(x, y), green_of(x, y), blue_of(x, y));
      }
    };
    for (std::int32_t y = 0; y < 480; ++y) {
      for (std::int32_t x = 0; x < 640; ++x) {
        put(x, y);
        // Reads the pixel mirrored through the centre 75 times in all. After (0, 0) that is (639,
        // 479), in bank 14 at pitch 1920, so the write of (1, 0) has to bring bank 0 back.
        if ((y * 640 + x) % 4099 == 0) {
          std::uint8_t red, green, blue;
          vesa_get_pixel(639 - x, 479 - y, red, green, blue);
        }
      }
    }
    // One pixel left of the screen, one far below it, then one on the screen again, which must
    // land correctly after the other two.
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, 2200}, std::pair{5, 1}}) put(x, y);
  };
  platform::EmulatedCard by_put_pixel(settings_of(GetParam()));
  platform::EmulatedCard by_writer(settings_of(GetParam()));
  paint(by_put_pixel, Way::kPutPixel);
  paint(by_writer, Way::kWriter);

  // memcmp reads the same number of bytes from both cards, so the sizes must agree first.
  ASSERT_EQ(by_writer.memory_bytes(), by_put_pixel.memory_bytes());
  EXPECT_EQ(std::memcmp(by_writer.memory(), by_put_pixel.memory(), by_put_pixel.memory_bytes()), 0);
  EXPECT_EQ(by_writer.write_count(), by_put_pixel.write_count());
  EXPECT_EQ(by_writer.switches_by_far_call(), by_put_pixel.switches_by_far_call());
  EXPECT_EQ(by_writer.switches_by_interrupt(), by_put_pixel.switches_by_interrupt());
  EXPECT_EQ(by_writer.window_position(window_b ? 1 : 0),
            by_put_pixel.window_position(window_b ? 1 : 0));
}

// GoogleTest wants unique names of letters, digits and underscores, such as
// Granularity16WindowBDirectPitch2048.
std::string layout_name(const ::testing::TestParamInfo<Layout>& info) {
  const auto [granularity, window_b, function_null, pitch] = info.param;
  return "Granularity" + std::to_string(granularity) + (window_b ? "WindowB" : "WindowA") +
         (function_null ? "ByInterrupt" : "Direct") + "Pitch" + std::to_string(pitch);
}

// 36 layouts. The pitch decides where bank boundaries fall: at 1920 ten of them split a pixel; at
// 2048 a bank is exactly 32 rows and none does; at 2560 the boundary at 131072 lies 512 bytes into
// row 51, inside pixel 170.
INSTANTIATE_TEST_SUITE_P(AllLayouts, VesaOnEmulatedCardTest,
                         ::testing::Combine(::testing::Values<std::uint16_t>(4, 16, 64),
                                            ::testing::Bool(), ::testing::Bool(),
                                            ::testing::Values<std::uint16_t>(1920, 2048, 2560)),
                         layout_name);

}  // namespace
