// Palettes through the whole program: the colours of a PNG against the rule computed here from
// the exponent map as OpenImageIO reads it; the ways to the same picture (a job coloured as it
// renders, through a scratch file, or from its map) agreeing; equalisation's equal areas; palette
// files written and read back; and bad colour input refused with nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "oiio_map.h"

namespace {

using namespace export_testing;
using testing_support::file_exists;
using testing_support::have_program;
using testing_support::write_file;

// A job whose picture holds finite exponents of both signs and +infinity (rates above 4): 3 to
// 4.4 along both axes.
const std::vector<std::string> kMixedJob = {"3", "4.4", "3", "4.4", "0", "0", "AB", "0.5", "2"};
const std::vector<std::string> kSampleJob = {"2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "4"};

// The colour rule as the manual page states it, for a table of colours.
Rgb colour_by_rule(const std::vector<Rgb>& palette, double t) {
  const double p = t * static_cast<double>(palette.size() - 1);
  const double i = std::floor(p);
  if (i >= static_cast<double>(palette.size() - 1)) return palette.back();
  const double f = p - i;
  const Rgb& a = palette[static_cast<std::size_t>(i)];
  const Rgb& b = palette[static_cast<std::size_t>(i) + 1];
  const auto blend = [f](std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint8_t>(std::floor(low + f * (double(high) - low) + 0.5));
  };
  return {blend(a.red, b.red), blend(a.green, b.green), blend(a.blue, b.blue)};
}

std::string map_text(const std::vector<Rgb>& palette) {
  std::string text;
  for (const Rgb& c : palette) {
    text += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) +
            "   a comment\n";
  }
  return text;
}

std::string gpl_text(const std::vector<Rgb>& palette) {
  std::string text = "GIMP Palette\nName: three\nColumns: 3\n# made by hand\n";
  for (const Rgb& c : palette) {
    text += std::to_string(c.red) + "\t" + std::to_string(c.green) + "\t" + std::to_string(c.blue) +
            "\tUntitled\n";
  }
  return text;
}

class ColourExportTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_program("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  }

  // The job's map at size and its exponents as OpenImageIO reads them.
  std::vector<float> make_map(const std::vector<std::string>& job, PictureSize size) {
    write_parameter_file(directory.file("job.dta"), job);
    const std::string size_text = std::to_string(size.width) + "x" + std::to_string(size.height);
    const ProcessResult result =
        run_export(directory, {"job", "--exponents", "map.exr", "--size", size_text});
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    return oiio_exponents(directory.file("map.exr"), directory.file("plain.exr"), size);
  }

  PngContents export_png(const std::vector<std::string>& arguments) {
    const ProcessResult result = run_export(directory, arguments);
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    const auto output = std::find(arguments.begin(), arguments.end(), "-o");
    const auto png = read_png(directory.file(*(output + 1)));
    EXPECT_TRUE(png.has_value());
    return png.value_or(PngContents{});
  }

  TemporaryDirectory directory;
};

// Every pixel of the PNG is the colour the rule gives its exponent in the map: palette files of
// both kinds, a range given and the picture's own, the background for +infinity.
TEST_F(ColourExportTest, PaletteFileColoursLandWhereTheRuleSays) {
  const PictureSize size{48, 36};
  const std::vector<float> exponents = make_map(kMixedJob, size);
  ASSERT_FALSE(exponents.empty());
  const auto finite_low = [&] {
    float low = INFINITY;
    for (float e : exponents)
      if (std::isfinite(e)) low = std::min(low, e);
    return double{low};
  }();
  const auto finite_high = [&] {
    float high = -INFINITY;
    for (float e : exponents)
      if (std::isfinite(e)) high = std::max(high, e);
    return double{high};
  }();
  ASSERT_TRUE(std::count(exponents.begin(), exponents.end(), INFINITY) > 0);
  ASSERT_LT(finite_low, 0);
  ASSERT_GT(finite_high, 0);

  const std::vector<Rgb> three = {{0, 0, 255}, {255, 255, 255}, {200, 10, 0}};
  write_file(directory.file("three.map"), map_text(three));
  write_file(directory.file("three.gpl"), gpl_text(three));
  const Rgb background{12, 34, 86};
  struct Case {
    std::vector<std::string> arguments;
    double low, high;
  };
  const Case cases[] = {
      {{"--palette", "three.map", "--range", "-0.75:0.25", "--background", "0c2256"}, -0.75, 0.25},
      {{"--palette", "three.gpl", "--background", "#0C2256"}, finite_low, finite_high},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    std::vector<std::string> arguments = {"--from", "map.exr", "-o", "out.png"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const PngContents png = export_png(arguments);
    ASSERT_EQ(png.picture.width, size.width);
    for (std::uint32_t y = 0; y < size.height; ++y) {
      for (std::uint32_t x = 0; x < size.width; ++x) {
        const float e = exponents[std::size_t{y} * size.width + x];
        Rgb expected = background;
        if (!std::isnan(e) && e != INFINITY) {
          const double t = std::clamp((e - c.low) / (c.high - c.low), 0.0, 1.0);
          expected = colour_by_rule(three, t);
        }
        ASSERT_EQ(png.picture.at(x, y), expected) << "pixel " << x << ", " << y << ": " << e;
      }
    }
    EXPECT_EQ(png.texts.at("palette"), c.arguments[1]);
    EXPECT_EQ(png.texts.at("background"), "0c2256");
    EXPECT_EQ(png.texts.at("equalised"), "no");
    EXPECT_EQ(png.texts.at("source"), "exponent map map.exr");
  }
  // The two files hold the same colours: the same hash.
  const PngContents map_png =
      export_png({"--from", "map.exr", "--palette", "three.map", "-o", "a.png"});
  const PngContents gpl_png =
      export_png({"--from", "map.exr", "--palette", "three.gpl", "-o", "b.png"});
  EXPECT_EQ(map_png.texts.at("palette colours"), gpl_png.texts.at("palette colours"));
  EXPECT_EQ(map_png.texts.at("range"), gpl_png.texts.at("range"));
}

// A job coloured as it renders, through its scratch file (the picture's own range, or
// equalised, with supersampling), and its map recoloured give the same pixels.
TEST_F(ColourExportTest, EveryWayToAColouredPictureGivesTheSamePixels) {
  make_map(kMixedJob, {40, 30});
  ASSERT_EQ(run_export(directory, {"job", "--exponents", "map2.exr", "--size", "80x60"}).exit_code,
            0);
  struct Case {
    const char* name;
    std::vector<std::string> one, other;
  };
  const Case cases[] = {
      {"given range: render against map",
       {"job", "--size", "40x30", "--palette", "fire", "--range", "-1:1"},
       {"--from", "map.exr", "--palette", "fire", "--range", "-1:1"}},
      {"picture's range: scratch against map",
       {"job", "--size", "40x30", "--palette", "viridis"},
       {"--from", "map.exr", "--palette", "viridis"}},
      {"equalised: scratch against map",
       {"job", "--size", "40x30", "--palette", "ice", "--equalize"},
       {"--from", "map.exr", "--palette", "ice", "--equalise"}},
      {"at 80x60 without a size",
       {"job", "--palette", "grey", "--size", "80x60"},
       {"--from", "map2.exr", "--palette", "grey"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> one = c.one, other = c.other;
    one.insert(one.end(), {"-o", "one.png"});
    other.insert(other.end(), {"-o", "other.png"});
    const PngContents a = export_png(one);
    const PngContents b = export_png(other);
    EXPECT_TRUE(a.picture == b.picture) << "the pixels differ";
    for (const char* key : {"palette", "palette colours", "equalised", "background"}) {
      EXPECT_EQ(a.texts.at(key), b.texts.at(key)) << key;
    }
    EXPECT_EQ(a.texts.count("range"), b.texts.count("range"));
    if (a.texts.count("range")) {
      EXPECT_EQ(a.texts.at("range"), b.texts.at("range"));
    }
    EXPECT_EQ(a.texts.at("source"), "job job, rendered afresh");
  }

  // Supersampled through the scratch file, with the picture's range, against the same render
  // coloured as it goes with that range given: only the path differs.
  const PngContents scratch = export_png(
      {"job", "--size", "40x30", "--supersample", "3", "--palette", "yellow-blue", "-o", "s.png"});
  const PngContents direct =
      export_png({"job", "--size", "40x30", "--supersample", "3", "--palette", "yellow-blue",
                  "--range", scratch.texts.at("range"), "-o", "d.png"});
  EXPECT_TRUE(scratch.picture == direct.picture) << "the pixels differ";
  // A job without --size, in a palette, is rendered afresh at 640x480.
  const PngContents unsized = export_png({"job", "--palette", "fire", "-o", "u.png"});
  EXPECT_EQ(unsized.picture.width, 640u);
  EXPECT_EQ(unsized.texts.at("size"), "640x480");
  // Nothing is left of the scratch files.
  EXPECT_EQ(listing(directory),
            "d.png\njob.dta\nmap.exr\nmap2.exr\none.png\nother.png\nplain.exr\ns.png\nu.png\n");
}

// Equalisation on the sample: every eighth of the grey ramp covers an eighth of the picture,
// give or take half a percent of it (pixels of one exponent cannot be split between bands).
TEST_F(ColourExportTest, EqualisedBandsCoverAboutEqualAreasOfTheSample) {
  write_parameter_file(directory.file("job.dta"),
                       {"2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "400"});
  const PngContents png =
      export_png({"job", "--size", "640x480", "--palette", "grey", "--equalize", "-o", "eq.png"});
  std::array<std::size_t, 8> bands{};
  for (const Rgb& pixel : png.picture.pixels) ++bands[pixel.red * 8 / 256];
  const double pixels = static_cast<double>(png.picture.pixels.size());
  for (std::size_t band = 0; band < bands.size(); ++band) {
    EXPECT_NEAR(static_cast<double>(bands[band]) / pixels, 1.0 / 8, 0.005) << "band " << band;
  }
  EXPECT_EQ(png.texts.at("equalised"), "yes");
  EXPECT_EQ(png.texts.count("range"), 0u);
}

// Each built-in table written as a .map file and read back colours a picture as the built-in
// does; the classic map is no table and is refused.
TEST_F(ColourExportTest, WrittenPalettesReadBackToTheSamePicture) {
  make_map(kSampleJob, {32, 24});
  for (const char* name : {"yellow-blue", "fire", "ice", "viridis", "grey"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(name) + ".map";
    ASSERT_EQ(run_export(directory, {"--palette", name, "--write-palette", file}).exit_code, 0);
    for (const std::vector<std::string>& spread :
         {std::vector<std::string>{"--equalize"}, std::vector<std::string>{"--range", "-2:0.5"}}) {
      std::vector<std::string> builtin = {"--from", "map.exr", "--palette", name, "-o", "b.png"};
      std::vector<std::string> read = {"--from", "map.exr", "--palette", file, "-o", "f.png"};
      builtin.insert(builtin.end(), spread.begin(), spread.end());
      read.insert(read.end(), spread.begin(), spread.end());
      const PngContents a = export_png(builtin);
      const PngContents b = export_png(read);
      EXPECT_TRUE(a.picture == b.picture) << "the pixels differ";
      EXPECT_EQ(a.texts.at("palette colours"), b.texts.at("palette colours"));
    }
  }
  const ProcessResult classic =
      run_export(directory, {"--palette", "classic", "--write-palette", "classic.map"});
  EXPECT_EQ(classic.exit_code, 2);
  EXPECT_EQ(classic.errors,
            "lyapunov-export: classic: is the program's own colouring, not a table of colours to "
            "write\n");
  EXPECT_FALSE(file_exists(directory.file("classic.map")));
}

// Bad colour input: exit 2 and one line naming the file and line, or the field; no output.
TEST_F(ColourExportTest, BadPalettesAndRangesAreRefusedWithCode2AndLeaveNothing) {
  make_map(kSampleJob, {8, 6});
  std::string many;
  for (int i = 0; i < 65537; ++i) many += "1 2 3\n";
  write_file(directory.file("letters.map"), "0 0 0\n10 x 10\n");
  write_file(directory.file("over.map"), "0 0 0\n\n255 256 0\n");
  write_file(directory.file("one.map"), "0 0 0\n");
  write_file(directory.file("many.map"), many);
  write_file(directory.file("bad.gpl"), "GIMP Palette\nName: x\n1 2\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"--palette", "letters.map"}, "letters.map: line 2"},
      {{"--palette", "over.map"}, "over.map: line 3"},
      {{"--palette", "one.map"}, "one.map: "},
      {{"--palette", "many.map"}, "many.map: "},
      {{"--palette", "bad.gpl"}, "bad.gpl: line 3"},
      {{"--palette", "sunset"}, "sunset: is neither a built-in palette"},
      {{"--palette", "missing.map"}, "missing.map: cannot open"},
      {{"--palette", "fire", "--range", "1:0"}, "--range 1:0: LO must be below HI"},
      {{"--palette", "fire", "--range", "0.5:0.5"}, "--range 0.5:0.5: LO must be below HI"},
      {{"--palette", "fire", "--range", "x:1"}, "--range x:1: LO is not a number"},
      {{"--palette", "fire", "--range", "0:1e999"}, "--range 0:1e999: HI is not a number"},
      {{"--palette", "fire", "--range", "nan:1"}, "--range nan:1: LO is not a number"},
      {{"--palette", "fire", "--range", "-1"}, "--range -1: LO:HI is needed"},
      {{"--palette", "fire", "--range=-1e308:1e308"}, "HI - LO is too large"},
  };
  for (const Case& c : cases) {
    for (const bool from_map : {true, false}) {
      SCOPED_TRACE(c.arguments[1] + (from_map ? " from the map" : " on the job"));
      std::vector<std::string> arguments =
          from_map ? std::vector<std::string>{"--from", "map.exr", "-o", "out.png"}
                   : std::vector<std::string>{"job", "--size", "8x6", "-o", "out.png"};
      arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
      const ProcessResult result = run_export(directory, arguments);
      EXPECT_EQ(result.exit_code, 2);
      EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
      EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
      EXPECT_FALSE(file_exists(directory.file("out.png")));
      EXPECT_FALSE(file_exists(directory.file("out.png.new")));
    }
  }
  // The classic palette has no range to give: a malformed command line.
  EXPECT_EQ(run_export(directory, {"--from", "map.exr", "--range", "0:1"}).exit_code, 1);
  EXPECT_EQ(run_export(directory, {"--from", "map.exr", "--equalize"}).exit_code, 1);
  EXPECT_EQ(run_export(directory, {"--from", "map.exr", "--background", "12345"}).exit_code, 1);
  EXPECT_EQ(run_export(directory, {"job", "--palette", "fire", "--exponents", "m.exr"}).exit_code,
            1);
  EXPECT_FALSE(file_exists(directory.file("map.png")));
}

// The README's three pictures of the sample are what its commands make of it.
TEST_F(ColourExportTest, TheReadmePicturesAreWhatTheirCommandsMake) {
  write_parameter_file(directory.file("sample.dta"),
                       {"2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "400"});
  struct Case {
    const char* picture;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"sample-yellow-blue.png", {"--palette", "yellow-blue", "--range=-1.5:1.5"}},
      {"sample-fire-equalised.png", {"--palette", "fire", "--equalize"}},
      {"sample-ice.png", {"--palette", "ice", "--range=-2:0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    std::vector<std::string> arguments = {"sample", "--size", "320x240", "-o", "made.png"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const PngContents made = export_png(arguments);
    const auto shown =
        read_png(std::string(LYAPUNOV_SOURCE_DIR) + "/docs/pictures/" + std::string(c.picture));
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(made.picture == shown->picture) << "the pixels differ";
  }
}

}  // namespace
