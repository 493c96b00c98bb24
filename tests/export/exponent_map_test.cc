// Exponent maps through the whole program: --exponents writes the engine's exponents, read back
// here by OpenImageIO and OpenEXR's own tools, not by the export's reader; --from makes of a map
// the PNG a fresh render of the same job and size makes; a file that is no map is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/exponent.h"
#include "engine/log_table.h"
#include "engine/scan_geometry.h"
#include "export/picture_shape.h"
#include "export_fixture.h"
#include "oiio_map.h"
#include "param_file/param_file.h"

namespace {

using namespace export_testing;
using testing_support::command_output;
using testing_support::file_exists;
using testing_support::have_program;
using testing_support::read_file;
using testing_support::shell_quoted;
using testing_support::write_file;

// The literal engine's exponent of pixel (x, y) of the job rendered at size.
float literal_exponent_at(const FractalParams& params, PictureSize size, PictureFit fit,
                          std::uint32_t x, std::uint32_t y) {
  static const std::unique_ptr<LogTable> table = [] {
    auto built = std::make_unique<LogTable>();
    build_log_table(*built);
    return built;
  }();
  const FractalParams shown = shown_job(params, size, fit);
  const ScanSteps steps = scan_steps_for_size(shown, size.width, size.height);
  return literal_exponent(exponent_settings_for(shown), *table, column_rate_at(steps, x),
                          row_rate_at(steps, y));
}

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct MapCase {
  const char* name;
  std::vector<std::string> job_lines;  // the parameter file's nine; none: lyapunov's complete job
  std::vector<std::string> size_arguments;
  PictureSize size;
  PictureFit fit = PictureFit::kKeepShape;
};

TEST(ExponentMapTest, MapHoldsTheEnginesExponentsAndRecoloursToTheFreshPng) {
  if (!have_program("oiiotool") || !have_program("exrheader")) {
    GTEST_SKIP() << "oiiotool or exrheader is not installed";
  }
  const MapCase cases[] = {
      {"the sample, complete", {}, {}, {640, 480}},
      {"stopped mid-row",
       {"2.5", "3.4", "3.4", "4", "123", "45", "AB", "0.5", "2"},
       {},
       {640, 480}},
      {"a 2x poster",
       {"3.81", "3.87", "3.41", "3.445", "0", "0", "aBBa", "0.3", "1"},
       {"--size", "1280x960"},
       {1280, 960}},
      {"another shape, stretched",
       {"3.4", "2.5", "4", "3.4", "0", "0", "AAB", "0.5", "1"},
       {"--size", "90x20", "--stretch"},
       {90, 20},
       PictureFit::kStretch},
      {"rates out of range: +inf",
       {"4.5", "5", "4.5", "5", "0", "0", "AB", "0.5", "2"},
       {"--size", "32x24"},
       {32, 24}},
      {"no iterations: 0",
       {"2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "0"},
       {"--size", "32x24"},
       {32, 24}},
      {"a point", {"3", "3", "3.5", "3.5", "0", "0", "A", "0.5", "2"}, {"--size", "5x3"}, {5, 3}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    if (c.job_lines.empty()) {
      ASSERT_EQ(make_job(directory, "job", JobValues{}).exit_code, 0);
    } else {
      write_parameter_file(directory.file("job.dta"), c.job_lines);
    }
    std::vector<std::string> arguments = {"job", "--exponents", "map.exr"};
    arguments.insert(arguments.end(), c.size_arguments.begin(), c.size_arguments.end());
    ProcessResult result = run_export(directory, arguments);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.errors, "");

    FractalParams params;
    ASSERT_EQ(load_params(directory.file("job.dta"), params), 0);
    const std::vector<float> exponents =
        oiio_exponents(directory.file("map.exr"), directory.file("plain.exr"), c.size);
    ASSERT_EQ(exponents.size(), std::size_t{c.size.width} * c.size.height);
    // Corners, and a spread of pixels in between.
    const std::uint64_t pixels = exponents.size();
    for (std::uint64_t i = 0; i < 64; ++i) {
      const std::uint64_t pixel = i < 2 ? i * (pixels - 1) : (i * 7919 + i * i) % pixels;
      const auto x = static_cast<std::uint32_t>(pixel % c.size.width);
      const auto y = static_cast<std::uint32_t>(pixel / c.size.width);
      EXPECT_EQ(bits_of(exponents[pixel]),
                bits_of(literal_exponent_at(params, c.size, c.fit, x, y)))
          << "pixel " << x << "," << y;
    }

    const std::string header =
        command_output("exrheader " + shell_quoted(directory.file("map.exr")));
    const std::string size_text =
        std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
    for (const std::string& line :
         {std::string("L, 32-bit floating-point, sampling 1 1"), std::string("increasing y"),
          "lyapunov size (type string): \"" + size_text + "\"",
          "lyapunov scan column (type string): \"" + std::to_string(params.cur_x) + "\"",
          "lyapunov sequenz (type string): \"" + params.sequenz + "\""}) {
      EXPECT_NE(header.find(line), std::string::npos) << line << " not in\n" << header;
    }

    std::vector<std::string> fresh = {"job", "--size", size_text, "-o", "fresh.png"};
    if (c.fit == PictureFit::kStretch) fresh.push_back("--stretch");
    result = run_export(directory, fresh);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    result = run_export(directory, {"--from", "map.exr"});
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    const auto fresh_png = read_png(directory.file("fresh.png"));
    const auto from_png = read_png(directory.file("map.png"));
    ASSERT_TRUE(fresh_png && from_png);
    EXPECT_TRUE(from_png->picture == fresh_png->picture) << "the pixels differ";
    EXPECT_EQ(from_png->texts.at("source"), "exponent map map.exr");
    for (const auto& [key, value] : fresh_png->texts) {
      if (key == "Software" || key == "source") continue;
      EXPECT_EQ(from_png->texts.count(key) ? from_png->texts.at(key) : "", value) << key;
    }
    if (c.job_lines.empty()) {
      // The complete job's own picture file, too.
      ASSERT_EQ(run_export(directory, {"job"}).exit_code, 0);
      EXPECT_TRUE(read_png(directory.file("job.png"))->picture == from_png->picture);
    }
  }
}

// A map of a cheap job, and files made of it that are not maps.
TEST(ExponentMapTest, FilesThatAreNoMapsAreRefusedWithCode2AndLeaveNothing) {
  if (!have_program("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  TemporaryDirectory source;
  write_parameter_file(source.file("job.dta"),
                       {"2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "1"});
  ASSERT_EQ(run_export(source, {"job", "--exponents", "map.exr", "--size", "40x30"}).exit_code, 0);
  ASSERT_EQ(run_export(source, {"job", "--size", "40x30"}).exit_code, 0);
  const std::string map = read_file(source.file("map.exr"));
  const auto oiio = [&](const std::string& arguments, const std::string& out) {
    const std::string command = "oiiotool " + shell_quoted(source.file("map.exr")) + " " +
                                arguments + " -o " + shell_quoted(source.file(out));
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(source.file(out));
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // after "lyapunov-export: bad.exr: "
  };
  const Case cases[] = {
      {"empty", "", "is not an OpenEXR file"},
      {"a PNG", read_file(source.file("job.png")), "is not an OpenEXR file"},
      {"magic only", map.substr(0, 4), "is a damaged OpenEXR file"},
      {"header cut short", map.substr(0, 200), "is a damaged OpenEXR file"},
      {"rows cut short", map.substr(0, map.size() - 40), "is damaged at row "},
      // A few bytes that state an attribute of 2 GiB: refused before anything is allocated.
      {"attribute longer than the file",
       map.substr(0, 8) + std::string("big\0string\0\xff\xff\xff\x7f", 16) + "x",
       "is a damaged OpenEXR file"},
      {"tiled", oiio("--tile 16 16", "tiled.exr"),
       "is not an exponent map: it is not a single-part scanline OpenEXR file"},
      {"no channel L", oiio("--chnames Y", "y.exr"), "is not an exponent map: it has no channel L"},
      {"half floats", oiio("-d half", "half.exr"),
       "is not an exponent map: its channel L is not of 32-bit floats"},
      {"no job values", oiio("--eraseattrib \"lyapunov amin\"", "noattr.exr"),
       "is not an exponent map: it has no text attribute \"lyapunov amin\""},
      {"size that is not its own", oiio("--attrib \"lyapunov size\" 41x30", "size.exr"),
       "is not an exponent map: its attribute \"lyapunov size\" says 41x30 but it holds 40x30"},
      {"moved window", oiio("--origin +3+0", "origin.exr"),
       "is not an exponent map: its data window is not 1 to 65535 pixels each way from 0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    write_file(directory.file("bad.exr"), c.bytes);
    const ProcessResult result = run_export(directory, {"--from", "bad.exr", "-o", "out.png"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.errors.rfind(std::string("lyapunov-export: bad.exr: ") + c.message, 0), 0u)
        << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_EQ(listing(directory), "bad.exr\n");
  }
  TemporaryDirectory directory;
  const ProcessResult missing = run_export(directory, {"--from", "none.exr"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.errors, "lyapunov-export: none.exr: cannot open: No such file or directory\n");
  EXPECT_EQ(listing(directory), "");
}

}  // namespace
