// With --size the job's rectangle is rendered afresh by the whole program, whatever its scan
// position: at 640 x 480 it is the complete picture lyapunov makes, at k times that size (k a
// power of two) it holds that picture at every k-th pixel, and supersampling averages. A size
// of another shape shows more of the plane around the job's rectangle, unless --stretch.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "export/fresh_render.h"
#include "export_fixture.h"
#include "param_file/param_file.h"

namespace {

using namespace export_testing;
using pcx_testing::decode_planes;
using testing_support::read_file;

// Skips the 128-byte PCX header and decodes what follows. The size is not read from the file but
// taken as 640 x 480.
Picture picture_file_pixels(const std::string& path) {
  return {640, 480, decode_planes(read_file(path).substr(128), 640, 480)};
}

// lyapunov's complete picture of the job.
Picture complete_picture(const JobValues& values) {
  TemporaryDirectory directory;
  // An EXPECT because the ASSERT macros return without a value and so cannot be used in a function
  // that returns one.
  EXPECT_EQ(make_job(directory, "job", values).exit_code, 0);
  return picture_file_pixels(directory.file("job.pcx"));
}

// The export's picture of a job that lyapunov stopped at its first pixel.
std::optional<PngContents> fresh_export(const JobValues& values,
                                        std::vector<std::string> arguments) {
  TemporaryDirectory directory;
  // The job is stopped at once so that job.pcx holds next to nothing of the picture: an export
  // that copied from it instead of rendering could not match the complete picture.
  EXPECT_EQ(make_job(directory, "job", values, /*stop_at_once=*/true).exit_code, 0);
  arguments.insert(arguments.begin(), "job");
  const ProcessResult result = run_export(directory, arguments);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  // The exact listing also shows that no staging file has been left.
  EXPECT_EQ(listing(directory), "job.dta\njob.pcx\njob.png\n");
  return read_png(directory.file("job.png"));
}

JobValues cheap(JobValues values) {
  values.iterations = "1";
  return values;
}

TEST(FreshExportTest, At640x480ItIsTheCompletePicture) {
  // Both ranges run downwards here, so the picture must come out mirrored just as lyapunov draws
  // it.
  JobValues reversed;
  reversed.amin = "3.4";
  reversed.amax = "2.5";
  reversed.bmin = "4";
  reversed.bmax = "3.4";
  JobValues zoomed;
  zoomed.amin = "3.81";
  zoomed.amax = "3.87";
  zoomed.bmin = "3.41";
  zoomed.bmax = "3.445";
  // Lower and upper case are mixed to check that both programs read the sequence alike.
  zoomed.sequenz = "aBBa";
  zoomed.growth_rate = "0.3";
  zoomed.iterations = "5";
  for (const JobValues& values : {JobValues{}, reversed, zoomed}) {
    SCOPED_TRACE(std::string(values.amin) + " " + values.amax + " " + values.sequenz);
    const auto png = fresh_export(values, {"--size", "640x480"});
    ASSERT_TRUE(png.has_value());
    EXPECT_TRUE(png->picture == complete_picture(values)) << "the pixels differ";
    EXPECT_EQ(png->texts.at("size"), "640x480");
    EXPECT_EQ(png->texts.at("supersample"), "1");
    // An export from the picture file records the scan position; a fresh render has none to
    // record.
    EXPECT_EQ(png->texts.count("scan position"), 0u);
  }
}

TEST(FreshExportTest, PowerOfTwoSizesHoldThePictureAtEveryKthPixel) {
  const JobValues values = cheap(JobValues{});
  const Picture picture = complete_picture(values);
  for (const std::uint32_t k : {2u, 4u}) {
    SCOPED_TRACE(k);
    const auto png =
        fresh_export(values, {"--size", std::to_string(640 * k) + "x" + std::to_string(480 * k)});
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(png->picture.width, 640 * k);
    ASSERT_EQ(png->picture.height, 480 * k);
    std::size_t differing = 0, between_differs = 0;
    for (std::uint32_t y = 0; y < 480; ++y) {
      for (std::uint32_t x = 0; x < 640; ++x) {
        // Adds 1 for each mismatch. With k = 2 the last pixel (639, 479) is looked up at (1278,
        // 958), inside the 1280 x 960 picture.
        differing += !(png->picture.at(k * x, k * y) == picture.at(x, y));
        // The right-hand neighbour stays within the row, since k is at least 2: for x = 639 and k
        // = 2 it is column 1279, the last one.
        between_differs += !(png->picture.at(k * x + 1, k * y) == picture.at(x, y));
      }
    }
    EXPECT_EQ(differing, 0u);
    // The pixels in between are points of their own, not copies.
    EXPECT_GT(between_differs, 1000u);
  }
}

TEST(FreshExportTest, SupersampledFlatRegionIsItsPlainColour) {
  // One point for the whole rectangle, with an exponent of -1.31959: the colour (31, 20, 0).
  JobValues point;
  point.amin = point.amax = point.bmin = point.bmax = "3.2";
  point.sequenz = "A";
  point.iterations = "100";
  const Rgb plain = complete_picture(point).at(0, 0);
  ASSERT_EQ(plain, (Rgb{31, 20, 0}));
  // Runs through the whole range that --supersample accepts.
  for (unsigned n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const auto png = fresh_export(point, {"--size", "13x7", "--supersample", std::to_string(n)});
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->texts.at("supersample"), std::to_string(n));
    // Averaging equal samples must not shift the colour. With n = 3 the red sum is 9 * 31 = 279,
    // and (279 + 4) / 9 gives 31 again.
    EXPECT_TRUE(png->picture == (Picture{13, 7, std::vector<Rgb>(13 * 7, plain)}));
  }
}

TEST(FreshExportTest, SupersampleIsTheMeanOfTheSamplesOfTheLargerPicture) {
  const JobValues values = cheap(JobValues{});
  const Picture picture = complete_picture(values);
  for (const std::uint32_t n : {2u, 4u}) {
    SCOPED_TRACE(n);
    // Both values of n divide 640 and 480, so the samples fall exactly on the pixels of the
    // complete picture: n = 4 gives 160 x 120 pixels of 16 samples each.
    const std::uint32_t width = 640 / n, height = 480 / n;
    const auto png =
        fresh_export(values, {"--size", std::to_string(width) + "x" + std::to_string(height),
                              "--supersample", std::to_string(n)});
    ASSERT_TRUE(png.has_value());
    // Starts without pixels and is filled by push_back, so the loops must go row by row to match
    // the order in Picture.
    Picture expected{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        unsigned red = 0, green = 0, blue = 0;
        for (std::uint32_t j = 0; j < n; ++j) {
          for (std::uint32_t i = 0; i < n; ++i) {
            const Rgb& sample = picture.at(n * x + i, n * y + j);
            red += sample.red;
            green += sample.green;
            blue += sample.blue;
          }
        }
        // Adding half the count before dividing rounds to the nearest value, with halves going up:
        // for n = 2 a sum of 10 gives (10 + 2) / 4 = 3, where plain division would give 2.
        const unsigned count = n * n;
        expected.pixels.push_back({static_cast<std::uint8_t>((red + count / 2) / count),
                                   static_cast<std::uint8_t>((green + count / 2) / count),
                                   static_cast<std::uint8_t>((blue + count / 2) / count)});
      }
    }
    EXPECT_TRUE(png->picture == expected) << "the pixels differ";
  }
}

// A job whose steps are whole multiples of 2^-12 (9 / 4096 each way: square pixels), so that the
// rates of a picture of another size land exactly on the job's own where their points meet.
JobValues exact_steps() {
  JobValues values;
  values.amin = "2.5";
  values.amax = "3.90625";    // 640 * 9 / 4096 wide
  values.bmin = "2.9453125";  // 480 * 9 / 4096 high
  values.bmax = "4";
  values.iterations = "1";
  return values;
}

// Column x of the job's picture shows the same rate as column first + step * x / every of the
// export, for every x that is a multiple of `every`; rows alike.
struct PointMap {
  std::uint32_t every;
  std::uint32_t step;
  std::uint32_t first;
  std::uint32_t operator()(std::uint32_t x) const { return first + step * (x / every); }
};

TEST(ExportShapeTest, OtherShapesShowMoreOfThePlaneAroundTheJobsRectangle) {
  struct Case {
    const char* size;
    PointMap columns;
    PointMap rows;
    // The rectangle shown: the job's widened (or heightened) by a margin on either side, the
    // job's 640 x 480 pixels kept square. Worked out by hand.
    const char* rendered[4];
  };
  const Case cases[] = {
      // 16:9: 4/3 the job's width, pixels of 4 / 4096; a margin of 240 / 1024 on either side.
      {"1920x1080",
       {4, 9, 240},
       {4, 9, 0},
       {"2.26562500000000E+0000", "4.14062500000000E+0000", "2.94531250000000E+0000",
        "4.00000000000000E+0000"}},
      // 25/9 the job's height, pixels of 12 / 4096; a margin of 960 / 1024 above and below.
      {"480x1000",
       {4, 3, 0},
       {4, 3, 320},
       {"2.50000000000000E+0000", "3.90625000000000E+0000", "2.00781250000000E+0000",
        "4.93750000000000E+0000"}},
      // The job's own pixels with one column more on either side, or one row.
      {"642x480",
       {1, 1, 1},
       {1, 1, 0},
       {"2.49780273437500E+0000", "3.90844726562500E+0000", "2.94531250000000E+0000",
        "4.00000000000000E+0000"}},
      {"640x482",
       {1, 1, 0},
       {1, 1, 1},
       {"2.50000000000000E+0000", "3.90625000000000E+0000", "2.94311523437500E+0000",
        "4.00219726562500E+0000"}},
  };
  const Picture picture = complete_picture(exact_steps());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto png = fresh_export(exact_steps(), {"--size", c.size});
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(std::to_string(png->picture.width) + "x" + std::to_string(png->picture.height),
              c.size);
    std::size_t compared = 0, differing = 0;
    std::set<std::tuple<int, int, int>> colours;
    for (std::uint32_t y = 0; y < 480; y += c.rows.every) {
      for (std::uint32_t x = 0; x < 640; x += c.columns.every) {
        ++compared;
        differing += !(png->picture.at(c.columns(x), c.rows(y)) == picture.at(x, y));
        const Rgb& colour = picture.at(x, y);
        colours.insert({colour.red, colour.green, colour.blue});
      }
    }
    EXPECT_EQ(differing, 0u) << "of " << compared;
    EXPECT_GT(colours.size(), 20u) << "a picture with too little in it to tell";
    // The middle of the picture shows the job's middle point.
    EXPECT_EQ(png->picture.at(png->picture.width / 2, png->picture.height / 2),
              picture.at(320, 240));
    // The job's values stay; the chunks tell what the picture shows.
    EXPECT_EQ(png->texts.at("amin"), "2.50000000000000E+0000");
    EXPECT_EQ(png->texts.at("bmin"), "2.94531250000000E+0000");
    EXPECT_EQ(png->texts.at("fit"), "proportions kept");
    const char* const keys[] = {"rendered amin", "rendered amax", "rendered bmin", "rendered bmax"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(png->texts.at(keys[i]), c.rendered[i]) << keys[i];
  }
}

// --stretch, and any size of the job's own shape, give the pictures the export gave before it
// kept shapes: the job's own rectangle over the whole picture, as the engine renders it.
TEST(ExportShapeTest, StretchAndSizesOfTheJobsShapeRenderTheJobsOwnRectangle) {
  struct Case {
    std::vector<std::string> arguments;
    PictureSize size;
    unsigned supersample;
    const char* fit;
  };
  const Case cases[] = {
      {{"--size", "192x108", "--stretch"}, {192, 108}, 1, "stretched"},
      {{"--stretch", "--size", "48x100", "--supersample", "2"}, {48, 100}, 2, "stretched"},
      {{"--size", "320x240"}, {320, 240}, 1, "proportions kept"},
      {{"--size", "4x3", "--supersample", "3"}, {4, 3}, 3, "proportions kept"},
      {{"--size", "160x120", "--stretch"}, {160, 120}, 1, "stretched"},
  };
  TemporaryDirectory directory;
  ASSERT_EQ(make_job(directory, "job", cheap(JobValues{}), /*stop_at_once=*/true).exit_code, 0);
  FractalParams job;
  ASSERT_EQ(load_params(directory.file("job.dta"), job, nullptr), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    std::vector<std::string> arguments = {"job", "-o", "out.png"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = run_export(directory, arguments);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    const auto png = read_png(directory.file("out.png"));
    ASSERT_TRUE(png.has_value());
    Picture expected{c.size.width, c.size.height, {}};
    ASSERT_TRUE(render_fresh(job, c.size, c.supersample, 2, [&](const std::uint8_t* rgb) {
      for (std::uint32_t x = 0; x < c.size.width; ++x) {
        expected.pixels.push_back({rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]});
      }
      return true;
    }));
    EXPECT_TRUE(png->picture == expected) << "the pixels differ";
    EXPECT_EQ(png->texts.at("fit"), c.fit);
    for (const char* bound : {"amin", "amax", "bmin", "bmax"}) {
      EXPECT_EQ(png->texts.at(std::string("rendered ") + bound), png->texts.at(bound)) << bound;
    }
  }
}

TEST(FreshExportTest, LargestSidesAreWritten) {
  // 65535 is the largest side the command line takes. The other side is kept at 1 so that the
  // render stays small.
  for (const char* size : {"65535x1", "1x65535", "1x1"}) {
    SCOPED_TRACE(size);
    const auto png = fresh_export(cheap(JobValues{}), {"--size", size});
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(std::to_string(png->picture.width) + "x" + std::to_string(png->picture.height), size);
  }
}

}  // namespace

namespace {

// Past the size where single-precision rates resolve every column and row, the export says so
// on standard error, with the largest size of the same shape that does without; at that size,
// and for a shallow view, it says nothing.
TEST(FreshExportTest, ASizeWhoseRatesRepeatIsToldWithTheLargestThatDoesNot) {
  TemporaryDirectory directory;
  // 1e-4 wide about (3.5, 3.5), and the sample.
  write_parameter_file(directory.file("deep.dta"), {"3.49995", "3.50005", "3.4999625", "3.5000375",
                                                    "0", "0", "AB", "0.5", "2"});
  write_parameter_file(directory.file("sample.dta"),
                       {"2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "2"});
  const auto errors_of = [&](std::vector<std::string> arguments) {
    const ProcessResult result = run_export(directory, std::move(arguments));
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    return result.errors;
  };
  const std::string told = errors_of({"deep", "--size", "640x480", "-o", "deep.png"});
  unsigned columns = 0, width = 0, rows = 0, height = 0, best_width = 0, best_height = 0;
  ASSERT_EQ(std::sscanf(told.c_str(),
                        "lyapunov-export: the single-precision rates repeat at 640x480: %u of %u "
                        "columns and %u of %u rows are distinct; %ux%u is the largest size of "
                        "this shape without repeats\n",
                        &columns, &width, &rows, &height, &best_width, &best_height),
            6)
      << told;
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1);
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 480u);
  EXPECT_LT(columns, 640u);
  // The largest size: no repeats there, and a twentieth more has them.
  const std::string best = std::to_string(best_width) + "x" + std::to_string(best_height);
  EXPECT_EQ(errors_of({"deep", "--size", best, "-o", "best.png"}), "");
  const std::string larger = std::to_string(best_width + best_width / 20 + 1) + "x" +
                             std::to_string(best_height + best_height / 20 + 1);
  EXPECT_NE(errors_of({"deep", "--size", larger, "-o", "larger.png"}), "");
  // With samples, the sample grid counts.
  const std::string sampled =
      errors_of({"deep", "--size", "320x240", "--supersample", "2", "-o", "sampled.png"});
  EXPECT_NE(sampled.find("of 640 sample columns"), std::string::npos) << sampled;
  EXPECT_EQ(errors_of({"sample", "--size", "1280x960", "-o", "sample.png"}), "");
  // A point or a line repeats by the job's own choice: nothing to tell.
  write_parameter_file(directory.file("point.dta"),
                       {"3", "3", "3.5", "3.5", "0", "0", "AB", "0.5", "2"});
  EXPECT_EQ(errors_of({"point", "--size", "64x48", "-o", "point.png"}), "");
}

}  // namespace
