// The export's command line: the job, and what to make of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline constexpr std::uint32_t kLargestSide = 65535;
inline constexpr unsigned kLargestSupersample = 8;

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// How a fresh render of another shape than 4:3 covers the picture: with more of the plane around
// the job's rectangle, or with the job's rectangle stretched to the picture's shape.
enum class PictureFit { kKeepShape, kStretch };

// What the export makes: a PNG of the job, an exponent map of the job, or a PNG of a map.
enum class ExportMode { kPicture, kExponentMap, kRecolour };

struct ExportOptions {
  ExportMode mode = ExportMode::kPicture;
  std::string job_name;  // empty with kRecolour
  // kExponentMap: the map to write; kRecolour: the map to read.
  std::string exponent_map;
  // Absent: the job's picture file as it stands. Present: a fresh render at that size.
  std::optional<PictureSize> size;
  unsigned supersample = 1;  // samples per pixel along each axis
  PictureFit fit = PictureFit::kKeepShape;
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
