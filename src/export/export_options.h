// The export's command line: the job, and what to make of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/exponent_colour.h"
#include "export/colour_rule.h"
#include "record/fractal_params.h"

inline constexpr std::uint32_t kLargestSide = 65535;
inline constexpr unsigned kLargestSupersample = 8;

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// How a fresh render of another shape than 4:3 covers the picture: with more of the plane around
// the job's rectangle, or with the job's rectangle stretched to the picture's shape.
enum class PictureFit { kKeepShape, kStretch };

// What the export makes: a PNG of the job, an exponent map of the job, a PNG of a map, the
// list of palettes, or a palette file.
enum class ExportMode {
  kPicture,
  kExponentMap,
  kRecolour,
  kListPalettes,
  kWritePalette,
  kMovie,
  kBatch
};

// A job named, whose parameter file holds its values, or its seven values given inline
// (--job AMIN,AMAX,BMIN,BMAX,SEQUENCE,X0,ITERATIONS).
struct JobReference {
  std::string name;                     // empty for values given inline
  std::optional<FractalParams> values;  // the values given inline
  std::string values_text;              // as they were given
  // How messages name it: the job's name, or "--job VALUES".
  std::string label() const { return values ? "--job " + values_text : name; }
};

// The frames a movie run renders, both ends included.
struct FrameRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// The colours asked for (colour_rule.h): a built-in palette's name or a palette file, its
// range (the picture's finite minimum and maximum when absent) or equalisation, and the colour
// of +infinity and NaN.
struct ColourRequest {
  std::string palette = "classic";
  std::optional<ExponentRange> range;
  bool equalise = false;
  PixelColour background{};
  bool background_given = false;
  // Whether the picture file's own colours will not do.
  bool asks_for_other_colours() const {
    return palette != "classic" || range || equalise || background_given;
  }
};

struct ExportOptions {
  ExportMode mode = ExportMode::kPicture;
  std::string job_name;                     // empty with kRecolour, and with values given inline
  std::optional<FractalParams> inline_job;  // --job
  std::string inline_job_text;
  // kExponentMap: the map to write; kRecolour: the map to read.
  std::string exponent_map;
  // Absent: the job's picture file as it stands. Present: a fresh render at that size.
  std::optional<PictureSize> size;
  unsigned supersample = 1;  // samples per pixel along each axis
  PictureFit fit = PictureFit::kKeepShape;
  ColourRequest colour;
  std::string palette_file;  // kWritePalette: the .map file to write
  std::string output;  // the PNG: the job name (the map's, .exr left off) + ".png" unless given
  // kMovie: the keyframes in order, the number of frames, those to render, and the video's
  // frame rate and quality (0 to 100).
  std::vector<JobReference> keyframes;
  std::uint32_t frames = 0;
  std::optional<FrameRange> frame_range;
  unsigned fps = 30;
  unsigned quality = 75;
  std::string batch_file;  // kBatch: the file of export command lines
};

// What the command line asks for, or the exit code to end with at once (0 after --help or
// --version, 1 for a malformed command line, its message already on standard error).
struct ParsedCommandLine {
  std::optional<ExportOptions> options;
  int exit_code = 0;
};

ParsedCommandLine parse_export_options(int argument_count, const char* const* arguments);

// A-B with 0 <= A <= B, in plain decimal digits.
std::optional<FrameRange> parse_frame_range(const std::string& text);

// WIDTHxHEIGHT with each side 1 to 65535 in plain decimal digits.
std::optional<PictureSize> parse_picture_size(const std::string& text);

// LO:HI, two finite decimal numbers with LO below HI; otherwise what is wrong with it, a text
// that names the field ("LO is not a number").
struct ParsedRange {
  std::optional<ExponentRange> range;
  std::string fault;
};
ParsedRange parse_exponent_range(const std::string& text);

// RRGGBB in hexadecimal digits, with or without a leading #.
std::optional<PixelColour> parse_background(const std::string& text);
