// With --size the job's rectangle is rendered afresh by the whole program, whatever its scan
// position: at 640 x 480 it is the complete picture lyapunov makes, at k times that size (k a
// power of two) it holds that picture at every k-th pixel, and supersampling averages.
#include <gtest/gtest.h>

#include "export_fixture.h"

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
