// The exported files open in other programs with the same pixels libpng reads from them: Pillow,
// ImageMagick and netpbm, each turning the PNG into a PPM.
#include <gtest/gtest.h>

#include "export_fixture.h"

namespace {

using namespace export_testing;

bool succeeds(const std::string& command) { return std::system(command.c_str()) == 0; }

struct Tool {
  // Also used as the last part of the test's name, where googletest accepts only letters, digits
  // and underscores.
  const char* name;
  const char* present;  // a command that succeeds when the tool is installed
  const char* to_ppm;   // IN and OUT stand for the paths
};

const Tool kTools[] = {
    {"Pillow", "/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1",
     "/usr/bin/python3 -c 'import sys; from PIL import Image; "
     "Image.open(sys.argv[1]).save(sys.argv[2], \"PPM\")' IN OUT"},
    {"ImageMagick", "convert -version 2>/dev/null | grep -q ImageMagick",
     "convert IN -depth 8 ppm:OUT"},
    {"netpbm", "command -v pngtopnm >/dev/null", "pngtopnm IN > OUT 2>/dev/null"},
};

// Each replace takes the first match, so a command must contain both placeholders, with nothing
// earlier that spells IN or OUT; a missing one makes replace throw. The paths are quoted here,
// which is why the commands leave the placeholders bare.
std::string with_paths(std::string command, const std::string& in, const std::string& out) {
  command.replace(command.find("IN"), 2, testing_support::shell_quoted(in));
  command.replace(command.find("OUT"), 3, testing_support::shell_quoted(out));
  return command;
}

class ExportInteropTest : public ::testing::TestWithParam<Tool> {
 protected:
  // A skip or a failed assertion in SetUp keeps the test body from running, so the body can count
  // on both the tool and a finished job.
  void SetUp() override {
    if (!succeeds(GetParam().present)) GTEST_SKIP() << GetParam().name << " is not installed";
    JobValues values;
    values.iterations = "2";
    ASSERT_EQ(make_job(directory, "job", values).exit_code, 0);
  }
  TemporaryDirectory directory;
};

TEST_P(ExportInteropTest, ExportOpensWithTheSamePixels) {
  // A copy of the picture file, a supersampled render with odd sides, and the smallest picture
  // there is.
  const std::vector<std::string> exports[] = {
      {"job"},
      {"job", "--size", "321x157", "--supersample", "3"},
      {"job", "--size", "1x1"},
  };
  for (const std::vector<std::string>& arguments : exports) {
    SCOPED_TRACE(arguments.size());
    const ProcessResult result = run_export(directory, arguments);
    // Has to stop the test: from the second round on, job.png still exists from the round before
    // and would be compared in place of the new one.
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    const auto png = read_png(directory.file("job.png"));
    ASSERT_TRUE(png.has_value());

    const std::string ppm = directory.file("job.ppm");
    ASSERT_TRUE(succeeds(with_paths(GetParam().to_ppm, directory.file("job.png"), ppm)));
    const auto opened = pcx_testing::read_ppm(ppm);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(opened->width), png->picture.width);
    // The sizes are checked apart from the pixels, since two pictures of different shape can hold
    // equal pixel vectors.
    EXPECT_EQ(static_cast<std::uint32_t>(opened->height), png->picture.height);
    EXPECT_TRUE(opened->pixels == png->picture.pixels) << "the pixels differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ExportInteropTest, ::testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<Tool>& test_info) {
                           return std::string(test_info.param.name);
                         });

// What a viewer reads from the file besides its pixels: square pixels and the job's values.
TEST(ExportInteropTest, PillowReadsTheDensityAndTheJobsValues) {
  if (!succeeds("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1")) {
    GTEST_SKIP() << "Pillow is not installed";
  }
  TemporaryDirectory directory;
  // Stopping at the first pixel makes the scan position known, column 0, row 0, and saves the time
  // of a full run.
  ASSERT_EQ(make_job(directory, "job", JobValues{}, /*stop_at_once=*/true).exit_code, 0);
  ASSERT_EQ(run_export(directory, {"job"}).exit_code, 0);
  const std::string shown = testing_support::command_output(
      "/usr/bin/python3 -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
      "print(i.mode, i.size, i.info[\"dpi\"][0] == i.info[\"dpi\"][1], i.info[\"sequenz\"], "
      "i.info[\"iterations\"], i.info[\"scan position\"], i.info[\"Software\"])' " +
      testing_support::shell_quoted(directory.file("job.png")));
  // AB and 3 are the defaults of JobValues. The density is tested only for being equal in both
  // directions, which is what square pixels need, and the final newline is print's.
  EXPECT_EQ(shown, "RGB (640, 480) True AB 3 column 0, row 0 lyapunov-export 1.0\n");
}

}  // namespace
