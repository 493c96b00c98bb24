// Shared pieces of the export tests: jobs made by lyapunov itself or written by hand, the export
// run as a user runs it, and its PNG files read back with libpng, independently of the writer.
#pragma once

#include <png.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pcx/pcx_test_helpers.h"
#include "support/process.h"

namespace export_testing {

using pcx_testing::Rgb;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::TemporaryDirectory;

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Rgb> pixels;  // row by row
  const Rgb& at(std::uint32_t x, std::uint32_t y) const {
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
  friend bool operator==(const Picture&, const Picture&) = default;
};

// The job's seven values as the dialogue takes them, one a line.
struct JobValues {
  const char* amin = "2.5";
  const char* amax = "3.4";
  const char* bmin = "3.4";
  const char* bmax = "4";
  const char* sequenz = "AB";
  const char* growth_rate = "0.5";
  const char* iterations = "3";
};

inline ProcessResult run_export_build(const std::string& program,
                                      const TemporaryDirectory& directory,
                                      std::vector<std::string> arguments,
                                      std::map<std::string, std::string> environment) {
  ProcessOptions options;
  options.program = program;
  options.directory = directory.path();
  options.arguments = std::move(arguments);
  options.environment = std::move(environment);
  return testing_support::run_program(options);
}

inline ProcessResult run_export(const TemporaryDirectory& directory,
                                std::vector<std::string> arguments,
                                std::map<std::string, std::string> environment = {}) {
  return run_export_build(LYAPUNOV_EXPORT_BINARY, directory, std::move(arguments),
                          std::move(environment));
}

// The export built with fault seams (see testing_support::fault_program_path), with the fault
// settings in its environment.
inline ProcessResult run_export_with_faults(const TemporaryDirectory& directory,
                                            std::vector<std::string> arguments,
                                            std::map<std::string, std::string> fault_settings) {
  return run_export_build(LYAPUNOV_EXPORT_FAULTS_BINARY, directory, std::move(arguments),
                          std::move(fault_settings));
}

// Runs lyapunov on a new job to the end (or, with stop_at_once, stops it at its first pixel).
inline ProcessResult make_job(const TemporaryDirectory& directory, const std::string& name,
                              const JobValues& values, bool stop_at_once = false) {
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = {name};
  for (const char* value : {values.amin, values.amax, values.bmin, values.bmax, values.sequenz,
                            values.growth_rate, values.iterations}) {
    options.input += std::string(value) + "\n";
  }
  options.input += stop_at_once ? "yx" : "y";
  return testing_support::run_program(options);
}

// A parameter file written by hand: nine CR LF lines.
inline void write_parameter_file(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  testing_support::write_file(path, text);
}

namespace detail {
struct ReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* file = nullptr;
  ~ReadState() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (file != nullptr) std::fclose(file);
  }
};
}  // namespace detail

// Pixels (8-bit RGB only) and text chunks of a PNG file; nullopt when libpng refuses it.
struct PngContents {
  Picture picture;
  std::map<std::string, std::string> texts;
  double x_pixels_per_metre = 0;
  double y_pixels_per_metre = 0;
};

inline bool read_png_into(detail::ReadState& state, PngContents& contents) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_init_io(state.png, state.file);
  png_read_info(state.png, state.info);
  if (png_get_color_type(state.png, state.info) != PNG_COLOR_TYPE_RGB ||
      png_get_bit_depth(state.png, state.info) != 8) {
    return false;
  }
  contents.picture.width = png_get_image_width(state.png, state.info);
  contents.picture.height = png_get_image_height(state.png, state.info);
  contents.picture.pixels.resize(static_cast<std::size_t>(contents.picture.width) *
                                 contents.picture.height);
  for (std::uint32_t y = 0; y < contents.picture.height; ++y) {
    png_read_row(state.png,
                 reinterpret_cast<png_bytep>(
                     &contents.picture.pixels[std::size_t{y} * contents.picture.width]),
                 nullptr);
  }
  png_read_end(state.png, state.info);
  png_textp texts = nullptr;
  const int count = png_get_text(state.png, state.info, &texts, nullptr);
  for (int i = 0; i < count; ++i) contents.texts[texts[i].key] = texts[i].text;
  png_uint_32 x_ppm = 0, y_ppm = 0;
  int unit = 0;
  if (png_get_pHYs(state.png, state.info, &x_ppm, &y_ppm, &unit) != 0) {
    contents.x_pixels_per_metre = x_ppm;
    contents.y_pixels_per_metre = y_ppm;
  }
  return true;
}

inline std::optional<PngContents> read_png(const std::string& path) {
  static_assert(sizeof(Rgb) == 3);
  detail::ReadState state;
  state.file = std::fopen(path.c_str(), "rb");
  if (state.file == nullptr) return std::nullopt;
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  state.info = png_create_info_struct(state.png);
  PngContents contents;
  if (!read_png_into(state, contents)) return std::nullopt;
  return contents;
}

// A picture file's pixels as Pillow decodes it, or nullopt without Pillow.
inline std::optional<Picture> pillow_decoding(const std::string& path, const std::string& scratch) {
  const std::string python = "/usr/bin/python3";
  if (std::system((python + " -c 'import PIL' >/dev/null 2>&1").c_str()) != 0) return std::nullopt;
  const std::string command =
      python +
      " -c 'import sys; from PIL import Image; "
      "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[2], \"PPM\")' " +
      testing_support::shell_quoted(path) + " " + testing_support::shell_quoted(scratch);
  if (std::system(command.c_str()) != 0) return Picture{};
  const auto ppm = pcx_testing::read_ppm(scratch);
  if (!ppm) return Picture{};
  return Picture{static_cast<std::uint32_t>(ppm->width), static_cast<std::uint32_t>(ppm->height),
                 ppm->pixels};
}

inline std::string listing(const TemporaryDirectory& directory) {
  return testing_support::command_output("ls -A " +
                                         testing_support::shell_quoted(directory.path()));
}

}  // namespace export_testing
