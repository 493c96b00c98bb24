// The export's command line: the job, and what to make of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/exponent_colour.h"
#include "export/colour_rule.h"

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
enum class ExportMode { kPicture, kExponentMap, kRecolour, kListPalettes, kWritePalette };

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
  std::string job_name;  // empty with kRecolour
  // kExponentMap: the map to write; kRecolour: the map to read.
  std::string exponent_map;
  // Absent: the job's picture file as it stands. Present: a fresh render at that size.
  std::optional<PictureSize> size;
  unsigned supersample = 1;  // samples per pixel along each axis
  PictureFit fit = PictureFit::kKeepShape;
  ColourRequest colour;
  std::string palette_file;  // kWritePalette: the .map file to write
  std::string output;  // the PNG: the job name (the map's, .exr left off) + ".png" unless given
};

// What the command line asks for, or the exit code to end with at once (0 after --help or
// --version, 1 for a malformed command line, its message already on standard error).
struct ParsedCommandLine {
  std::optional<ExportOptions> options;
  int exit_code = 0;
};

ParsedCommandLine parse_export_options(int argument_count, const char* const* arguments);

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
