// Palette files: what the .map and .gpl readers accept and the whole text of what they refuse,
// and every built-in written as a .map and read back equal.
#include "export/palette_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/builtin_palettes.h"
#include "support/memory_file_system.h"

namespace {

// Flattens either outcome of a read into one string, so a single comparison checks an accepted
// palette and a refused file alike. A palette becomes its name, a colon, then " r,g,b" for each
// colour in order, as in "pal: 1,2,3 4,5,6"; a failure becomes its whole message.
std::string text_of(const PaletteRead& read) {
  if (const auto* failure = std::get_if<platform::FileFailure>(&read)) return failure->to_text();
  const Palette& palette = std::get<Palette>(read);
  std::string text = palette.name + ":";
  for (const PixelColour& c : palette.colours) {
    text +=
        " " + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
  }
  return text;
}

std::string lines_of(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string(i % 256) + " " + std::to_string(i / 256 % 256) + " 7\n";
  }
  return text;
}

struct Case {
  std::string text;
  std::string expected;  // the palette as text_of writes it, or the whole failure
};

TEST(MapReader, ReadsColoursAndToleratesCommentsBlankLinesAndCrLf) {
  // Text after the third number is ignored with or without a semicolon, and leading zeros stay
  // decimal: "007 0 00" reads as 7,0,0.
  const Case cases[] = {
      {"1 2 3\n250 251 255\n", "pal: 1,2,3 250,251,255"},
      {"1 2 3\r\n4 5 6\r\n", "pal: 1,2,3 4,5,6"},
      {"  0\t0 0 black\n255 128 0  ; orange, by hand\n", "pal: 0,0,0 255,128,0"},
      {"\n1 2 3\n \t\n4 5 6", "pal: 1,2,3 4,5,6"},  // blank lines, no LF at the end
      {"007 0 00\n255 255 255\n", "pal: 7,0,0 255,255,255"},
  };
  // The path has a directory and an extension, yet the expected name is just "pal": a .map has no
  // name of its own, so it takes the file's.
  for (const Case& c : cases) EXPECT_EQ(text_of(read_map("maps/pal.map", c.text)), c.expected);
}

TEST(MapReader, RefusesWithTheFileAndTheLine) {
  const Case cases[] = {
      {"1 2 3\n256 0 0\n", "pal.map: line 2: 256 is out of 0..255"},
      {"1 2 3\n0 0 99999999999999999999\n",
       "pal.map: line 2: 99999999999999999999 is out of 0..255"},
      {"1 2 3\n4 5\n", "pal.map: line 2: has 2 of the 3 numbers R G B"},
      {"1 2 3\n\n\nx 5 6\n", "pal.map: line 4: \"x\" is not a number 0..255"},
      {"1 2 3\n-1 0 0\n", "pal.map: line 2: \"-1\" is not a number 0..255"},
      {"1 2 3\n4 5 6x\n", "pal.map: line 2: \"6x\" is not a number 0..255"},
      {"1 2 3\n4 5 +6\n", "pal.map: line 2: \"+6\" is not a number 0..255"},
      {"1 2 3\n", "pal.map: has 1 colour; a palette has 2 to 65536 colours"},
      {"\n\n", "pal.map: has 0 colours; a palette has 2 to 65536 colours"},
      {lines_of(65537), "pal.map: line 65537: a palette has at most 65536 colours"},
  };
  for (const Case& c : cases) {
    // Only the first 40 characters are printed on a mismatch, since one of the texts has 65537
    // lines.
    EXPECT_EQ(text_of(read_map("pal.map", c.text)), c.expected) << c.text.substr(0, 40);
  }
  // The largest palette is accepted.
  const PaletteRead largest = read_map("pal.map", lines_of(65536));
  ASSERT_TRUE(std::holds_alternative<Palette>(largest)) << text_of(largest);
  EXPECT_EQ(std::get<Palette>(largest).colours.back(), (PixelColour{255, 255, 7}));
}

TEST(GplReader, ReadsHeaderNameCommentsAndNamedColours) {
  // A Name line wins over the file's name; a missing or empty one falls back to it, giving "pal"
  // from "dir/pal.gpl".
  const Case cases[] = {
      {"GIMP Palette\nName: Sunset glow\nColumns: 16\n# made by hand\n"
       "255   0   0\tRed\n  0 128 255 Sky blue\n\n",
       "Sunset glow: 255,0,0 0,128,255"},
      {"GIMP Palette\r\n1 2 3\r\n4 5 6\r\n", "pal: 1,2,3 4,5,6"},  // no Name: the file's name
      {"GIMP Palette  \nName:\n#\n 9 9 9\n8 8 8", "pal: 9,9,9 8,8,8"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(read_gpl("dir/pal.gpl", c.text)), c.expected);
}

TEST(GplReader, RefusesWithTheFileAndTheLine) {
  const Case cases[] = {
      {"", "pal.gpl: line 1: \"\" where \"GIMP Palette\" is wanted"},
      {"GIMP palette\n1 2 3\n4 5 6\n",
       "pal.gpl: line 1: \"GIMP palette\" where \"GIMP Palette\" is wanted"},
      {"1 2 3\n4 5 6\n", "pal.gpl: line 1: \"1 2 3\" where \"GIMP Palette\" is wanted"},
      {"GIMP Palette\nName: x\n1 2 3\n4 5 300 Too bright\n",
       "pal.gpl: line 4: 300 is out of 0..255"},
      {"GIMP Palette\n1 2 3\nRed 255 0 0\n", "pal.gpl: line 3: \"Red\" is not a number 0..255"},
      {"GIMP Palette\n1 2\n", "pal.gpl: line 2: has 2 of the 3 numbers R G B"},
      {"GIMP Palette\nName: one\n# only one\n1 2 3\n",
       "pal.gpl: has 1 colour; a palette has 2 to 65536 colours"},
      {"GIMP Palette\n" + lines_of(65537),
       "pal.gpl: line 65538: a palette has at most 65536 colours"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(read_gpl("pal.gpl", c.text)), c.expected) << c.text.substr(0, 40);
  }
}

TEST(MapWriter, EveryBuiltInReadsBackEqual) {
  for (const std::string_view name : palette_names()) {
    const Palette palette = *builtin_palette(name);
    const std::optional<std::string> text = write_map(palette);
    // The classic kind has no text form as a .map, so there is nothing to read back.
    if (palette.kind == PaletteKind::classic) {
      EXPECT_FALSE(text.has_value()) << name;
      continue;
    }
    ASSERT_TRUE(text.has_value()) << name;
    // The file is named after the built-in because the reader takes the palette's name from it.
    const PaletteRead back = read_map(std::string(name) + ".map", *text);
    ASSERT_TRUE(std::holds_alternative<Palette>(back)) << text_of(back);
    EXPECT_EQ(std::get<Palette>(back), palette) << name;
  }
  // Pins the exact text, which the round trip can't do because the reader also accepts other
  // spacing.
  EXPECT_EQ(*write_map({"x", PaletteKind::table, {{0, 10, 255}, {7, 8, 9}}}), "0 10 255\n7 8 9\n");
}

// The extension does not decide: b.pal is read as a GIMP palette by its first line. For c.gpl the
// complaint about the count shows the same choice, as the .map reader would have stopped at the
// word "GIMP".
TEST(PaletteFileLoader, TellsTheFormatsApartByTheHeader) {
  testing_support::MemoryFileSystem files;
  files.add_file("a.map", "1 2 3\n4 5 6\n");
  files.add_file("b.pal", "GIMP Palette\nName: Bee\n1 2 3\n4 5 6\n");
  files.add_file("c.gpl", "GIMP Palette\n1 2 3\n");
  EXPECT_EQ(text_of(load_palette_file(files, "a.map")), "a: 1,2,3 4,5,6");
  EXPECT_EQ(text_of(load_palette_file(files, "b.pal")), "Bee: 1,2,3 4,5,6");
  EXPECT_EQ(text_of(load_palette_file(files, "c.gpl")),
            "c.gpl: has 1 colour; a palette has 2 to 65536 colours");
  const PaletteRead missing = load_palette_file(files, "none.map");
  ASSERT_TRUE(std::holds_alternative<platform::FileFailure>(missing));
  EXPECT_EQ(std::get<platform::FileFailure>(missing).file, "none.map");
  EXPECT_EQ(std::get<platform::FileFailure>(missing).action, "cannot open");
}

}  // namespace
