// The built-in palettes: every listed name resolves, the ramps run the way their names say,
// and viridis stays near matplotlib's published colours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "export/builtin_palettes.h"

namespace {

int luminance(const PixelColour& c) { return 299 * c.red + 587 * c.green + 114 * c.blue; }

TEST(BuiltinPalettes, EveryListedNameIsAPaletteOfThatName) {
  ASSERT_GE(palette_names().size(), 6u);
  EXPECT_EQ(palette_names().front(), "classic");
  for (const std::string_view name : palette_names()) {
    const std::optional<Palette> palette = builtin_palette(name);
    ASSERT_TRUE(palette.has_value()) << name;
    EXPECT_EQ(palette->name, name);
    if (palette->kind == PaletteKind::table) {
      EXPECT_GE(palette->colours.size(), kMinPaletteColours) << name;
      EXPECT_LE(palette->colours.size(), kMaxPaletteColours) << name;
    } else {
      EXPECT_EQ(name, "classic");
    }
  }
  for (const char* unknown : {"", "Classic", "viridis ", "nonesuch"}) {
    EXPECT_FALSE(builtin_palette(unknown).has_value()) << unknown;
  }
}

TEST(BuiltinPalettes, RampsRiseInBrightnessFromBlack) {
  // Not viridis: its polynomial fit dips by a fraction of a level in places.
  for (const char* name : {"fire", "ice", "grey"}) {
    const Palette palette = *builtin_palette(name);
    for (std::size_t k = 1; k < palette.colours.size(); ++k) {
      ASSERT_GE(luminance(palette.colours[k]), luminance(palette.colours[k - 1]))
          << name << " entry " << k;
    }
  }
  const Palette grey = *builtin_palette("grey");
  ASSERT_EQ(grey.colours.size(), 256u);
  for (std::size_t k = 0; k < 256; ++k) {
    const auto level = static_cast<std::uint8_t>(k);
    EXPECT_EQ(grey.colours[k], (PixelColour{level, level, level}));
  }
}

TEST(BuiltinPalettes, YellowBlueIsYellowBelowBlackAtTheMiddleBlueAbove) {
  const Palette palette = *builtin_palette("yellow-blue");
  const std::size_t middle = palette.colours.size() / 2;
  const PixelColour low = palette.colours[palette.colours.size() / 8];
  const PixelColour high = palette.colours[palette.colours.size() * 7 / 8];
  EXPECT_GT(std::min(low.red, low.green), 2 * low.blue);
  EXPECT_GT(high.blue, std::max(high.red, high.green));
  EXPECT_LE(luminance(palette.colours[middle]), 1000 * 3);  // black give or take 3 levels
}

TEST(BuiltinPalettes, ViridisIsWithinFourLevelsOfThePublishedColours) {
  // matplotlib's viridis at 0, 1/4, 1/2, 3/4 and 1 (its entries 0, 64, 128, 192 and 255):
  // #440154 #3b528b #21918c #5ec962 #fde725. The fit is off by up to 3 levels at these.
  struct Anchor {
    std::size_t entry;
    PixelColour published;
  };
  const Anchor anchors[] = {{0, {0x44, 0x01, 0x54}},
                            {64, {0x3b, 0x52, 0x8b}},
                            {128, {0x21, 0x91, 0x8c}},
                            {192, {0x5e, 0xc9, 0x62}},
                            {255, {0xfd, 0xe7, 0x25}}};
  const Palette viridis = *builtin_palette("viridis");
  ASSERT_EQ(viridis.colours.size(), 256u);
  for (const Anchor& a : anchors) {
    const PixelColour got = viridis.colours[a.entry];
    EXPECT_LE(std::abs(got.red - a.published.red), 4) << a.entry;
    EXPECT_LE(std::abs(got.green - a.published.green), 4) << a.entry;
    EXPECT_LE(std::abs(got.blue - a.published.blue), 4) << a.entry;
  }
}

}  // namespace
