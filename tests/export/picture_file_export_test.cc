// Without --size the export is the job's picture file as it stands, finished or not: the same
// pixels, decoded here without the program's reader, and the job's values in text chunks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "export_fixture.h"
#include "support/view_bounds.h"

namespace {

using namespace export_testing;
using pcx_testing::decode_planes;
using pcx_testing::fixture_colour;
using testing_support::read_file;

// The picture file's pixels, decoded by the test's own reader.
Picture picture_file_pixels(const std::string& path) {
  const std::string data = read_file(path);
  EXPECT_GT(data.size(), 128u);
  return {640, 480, decode_planes(data.substr(128), 640, 480)};
}

// A 24-bit PCX of the picture coded the plainest way: each byte alone, C1h before a byte of
// C0h and above. Another writer than the program's, with other runs.
std::string plain_picture_file(const Picture& picture) {
  std::string data = pcx_testing::full_screen_header();
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (int plane = 0; plane < 3; ++plane) {
      for (std::uint32_t x = 0; x < picture.width; ++x) {
        const Rgb& colour = picture.at(x, y);
        const std::uint8_t byte = plane == 0 ? colour.red : plane == 1 ? colour.green : colour.blue;
        if (byte >= 0xC0) data += '\xC1';
        data += static_cast<char>(byte);
      }
    }
  }
  return data;
}

TEST(PictureFileExportTest, JobsPictureFileBecomesItsPng) {
  struct Case {
    const char* what;
    bool stop_at_once;
    const char* scan_position;
    const char* errors;
  };
  for (const Case& c :
       {Case{"complete", false, "column 0, row 480", ""},
        Case{"stopped at its first pixel", true, "column 0, row 0",
             "lyapunov-export: job is unfinished: its scan stopped at row 0, column 0; the rest "
             "of the picture is not computed\n"}}) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    ASSERT_EQ(make_job(directory, "job", JobValues{}, c.stop_at_once).exit_code, 0);
    const std::string parameters = read_file(directory.file("job.dta"));
    const std::string picture = read_file(directory.file("job.pcx"));

    const ProcessResult result = run_export(directory, {"job"});
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.errors, c.errors);
    const auto png = read_png(directory.file("job.png"));
    ASSERT_TRUE(png.has_value());
    EXPECT_TRUE(png->picture == picture_file_pixels(directory.file("job.pcx")));
    EXPECT_EQ(png->texts.at("scan position"), c.scan_position);

    // The job itself is only read.
    EXPECT_EQ(read_file(directory.file("job.dta")), parameters);
    EXPECT_EQ(read_file(directory.file("job.pcx")), picture);
    EXPECT_EQ(listing(directory), "job.dta\njob.pcx\njob.png\n");
  }
}

TEST(PictureFileExportTest, PictureFileOfAnotherWriterKeepsEveryPixel) {
  TemporaryDirectory directory;
  Picture expected{640, 480, {}};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) expected.pixels.push_back(fixture_colour(x, y));
  }
  testing_support::write_file(directory.file("job.pcx"), plain_picture_file(expected));
  write_parameter_file(
      directory.file("job.dta"),
      {"-2.00000000000000E+0000", " 4.00000000000000E+0000", " 1.00000000000000E-0003",
       " 3.50000000000000E+0000", "17", "137", "aBx", " 3.00000011920929E-0001", "250"});

  const ProcessResult result = run_export(directory, {"job", "--output", "picture.png"});
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  const auto png = read_png(directory.file("picture.png"));
  ASSERT_TRUE(png.has_value());
  EXPECT_TRUE(png->picture == expected);

  const std::map<std::string, std::string> texts = {
      {"Software", "lyapunov-export 1.0"},       {"amin", "-2.00000000000000E+0000"},
      {"amax", "4.00000000000000E+0000"},        {"bmin", "1.00000000000000E-0003"},
      {"bmax", "3.50000000000000E+0000"},        {"sequenz", "aBx"},
      {"growth rate", "3.00000011920929E-0001"}, {"iterations", "250"},
      {"scan position", "column 17, row 137"},
  };
  EXPECT_EQ(png->texts, texts);
  // Square pixels: the same density along both axes.
  EXPECT_GT(png->x_pixels_per_metre, 0);
  EXPECT_EQ(png->x_pixels_per_metre, png->y_pixels_per_metre);
  EXPECT_EQ(listing(directory), "job.dta\njob.pcx\npicture.png\n");
}

// The picture file of a job whose scan stopped before the end is exported as it stands, with a
// notice of where it stopped; a fresh render is whole, and says nothing.
TEST(PictureFileExportTest, UnfinishedPictureFileIsToldWithWhereTheScanStopped) {
  struct Case {
    const char* column;
    const char* row;
    std::vector<std::string> options;
    const char* errors;
  };
  const Case cases[] = {
      {"0", "480", {}, ""},
      {"3", "999", {}, ""},
      {"17",
       "137",
       {},
       "lyapunov-export: my job is unfinished: its scan stopped at row 137, column 17; the rest "
       "of the picture is not computed\n"},
      {"639",
       "479",
       {},
       "lyapunov-export: my job is unfinished: its scan stopped at row 479, column 639; the rest "
       "of the picture is not computed\n"},
      {"17", "137", {"--size", "8x6"}, ""},
      {"17", "137", {"--size", "16x6", "--stretch"}, ""},
  };
  TemporaryDirectory directory;
  JobValues values;
  values.iterations = "1";
  ASSERT_EQ(make_job(directory, "my job", values).exit_code, 0);
  std::vector<std::string> lines = testing_support::file_lines(directory.file("my job.dta"));
  ASSERT_EQ(lines.size(), 9u);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + ", " + c.row);
    lines[4] = c.column;
    lines[5] = c.row;
    write_parameter_file(directory.file("my job.dta"), lines);
    std::vector<std::string> arguments = {"my job"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult result = run_export(directory, arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_TRUE(read_png(directory.file("my job.png")).has_value());
  }
}

}  // namespace

namespace {

using namespace export_testing;

// The job's files are found under the names lyapunov gives them, a long name cut as it cuts it;
// the output goes where it is asked to.
TEST(PictureFileExportTest, JobNamesAndOutputPlaces) {
  // Cut to 79 characters, its files are "nnn...n.dt" and "nnn...n.pc".
  const std::string long_name(76, 'n');
  struct Case {
    std::string job;
    std::vector<std::string> output;  // the arguments that name it
    std::string written;              // where it is then, inside the directory
  };
  const Case cases[] = {
      {"with space", {}, "with space.png"},
      {"d\xc3\xbcnn", {}, "d\xc3\xbcnn.png"},
      {long_name, {}, long_name + ".png"},
      {"job", {"--output", "sub/picture.png"}, "sub/picture.png"},
      {"job", {"-o", "no-extension"}, "no-extension"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job + " " + c.written);
    TemporaryDirectory directory;
    ASSERT_EQ(::mkdir(directory.file("sub").c_str(), 0755), 0);
    JobValues values;
    values.iterations = "1";
    ASSERT_EQ(make_job(directory, c.job, values).exit_code, 0);
    std::vector<std::string> arguments = {c.job};
    arguments.insert(arguments.end(), c.output.begin(), c.output.end());
    const ProcessResult result = run_export(directory, arguments);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    const auto png = read_png(directory.file(c.written));
    ASSERT_TRUE(png.has_value());
    const std::string picture_file = (c.job + ".pcx").substr(0, 79);
    EXPECT_TRUE(
        png->picture.pixels ==
        pcx_testing::decode_planes(
            testing_support::read_file(directory.file(picture_file)).substr(128), 640, 480));
  }
}

}  // namespace
