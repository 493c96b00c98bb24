#include "export/export_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/os/exit_codes.h"
#include "version/version.h"

namespace {

std::optional<std::uint32_t> parse_side(const std::string& digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value < 1 || value > kLargestSide) return std::nullopt;
  return value;
}

// A whole text as a finite decimal number.
std::optional<double> parse_number(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The help names each option's argument as its description does (option_text), and shows
// neither CLI11's type names, nor its checks' texts, nor the options an option needs.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string& argument = option->get_option_text();
    return argument.empty() ? std::string() : " " + argument;
  }
};

}  // namespace

std::optional<PictureSize> parse_picture_size(const std::string& text) {
  const std::size_t cross = text.find('x');
  if (cross == std::string::npos) return std::nullopt;
  const auto width = parse_side(text.substr(0, cross));
  const auto height = parse_side(text.substr(cross + 1));
  if (!width || !height) return std::nullopt;
  return PictureSize{*width, *height};
}

ParsedRange parse_exponent_range(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return {std::nullopt, "LO:HI is needed"};
  const auto low = parse_number(text.substr(0, colon));
  const auto high = parse_number(text.substr(colon + 1));
  if (!low) return {std::nullopt, "LO is not a number"};
  if (!high) return {std::nullopt, "HI is not a number"};
  if (!(*low < *high)) return {std::nullopt, "LO must be below HI"};
  if (!std::isfinite(*high - *low)) return {std::nullopt, "HI - LO is too large"};
  return {ExponentRange{*low, *high}, ""};
}

std::optional<PixelColour> parse_background(const std::string& text) {
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 6) return std::nullopt;
  int level[3] = {};
  for (std::size_t i = 0; i < 6; ++i) {
    const int digit = hex_digit(digits[i]);
    if (digit < 0) return std::nullopt;
    level[i / 2] = level[i / 2] * 16 + digit;
  }
  return PixelColour{static_cast<std::uint8_t>(level[0]), static_cast<std::uint8_t>(level[1]),
                     static_cast<std::uint8_t>(level[2])};
}

// CLI11 reports a malformed command line by an exception; it ends here, as an exit code.
ParsedCommandLine parse_export_options(int argument_count, const char* const* arguments) {
  ExportOptions options;
  std::string size_text;
  std::string range_text;
  std::string background_text;
  bool stretch = false;
  CLI::App app{
      "Writes a lyapunov job's picture as a PNG file: the picture file as it stands,\n"
      "or rendered afresh at any size and in any palette; or writes the exponents of\n"
      "a fresh render as an OpenEXR exponent map, and makes the PNG of such a map.\n",
      "lyapunov-export"};
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "show these options");
  CLI::Option* job = app.add_option(
      "JOB", options.job_name, "the job name: JOB.dta, and JOB.pcx without --size\nor --exponents");
  const CLI::Validator size_check(
      [](std::string& text) {
        return parse_picture_size(text) ? std::string()
                                        : "WIDTHxHEIGHT, each 1 to 65535, is needed";
      },
      "WIDTHxHEIGHT");
  CLI::Option* exponents = app.add_option("--exponents", options.exponent_map,
                                          "write the exponents of a fresh render (640x480\n"
                                          "unless --size) as an OpenEXR exponent map FILE")
                               ->option_text("FILE");
  CLI::Option* from = app.add_option("--from", options.exponent_map,
                                     "make the PNG from the exponent map FILE instead\n"
                                     "of a job, without computing")
                          ->option_text("FILE")
                          ->excludes(job)
                          ->excludes(exponents);
  CLI::Option* size = app.add_option("--size", size_text,
                                     "render afresh at WIDTHxHEIGHT pixels (1 to 65535\n"
                                     "each); another shape than 4:3 shows more of the\n"
                                     "plane around the job's rectangle")
                          ->check(size_check)
                          ->option_text("WIDTHxHEIGHT");
  size->excludes(from);
  app.add_flag("--stretch", stretch,
               "stretch the job's rectangle to the shape of --size\n"
               "instead (needs --size)")
      ->needs(size);
  app.add_option("--supersample", options.supersample,
                 "average N x N samples per pixel (1 to 8; needs\n"
                 "--size; not with --exponents, as a mean of\nexponents is not an exponent)")
      ->check(CLI::Range(1u, kLargestSupersample))
      ->needs(size)
      ->excludes(exponents)
      ->option_text("N");
  CLI::Option* palette = app.add_option("--palette", options.colour.palette,
                                        "colour with a built-in palette (--palette list\n"
                                        "names them; default classic, the program's own)\n"
                                        "or a .map or .gpl palette file; a job without\n"
                                        "--size is then rendered afresh at 640x480")
                             ->option_text("NAME|FILE")
                             ->excludes(exponents);
  CLI::Option* range = app.add_option("--range", range_text,
                                      "spread the palette over the exponents LO to HI\n"
                                      "(default: the picture's finite minimum and\n"
                                      "maximum)")
                           ->option_text("LO:HI")
                           ->excludes(exponents);
  app.add_flag("--equalize,--equalise", options.colour.equalise,
               "spread the palette by histogram equalisation, so\n"
               "that each colour covers about the same area")
      ->excludes(range)
      ->excludes(exponents);
  const CLI::Validator colour_check(
      [](std::string& text) {
        return parse_background(text) ? std::string() : "RRGGBB in hexadecimal is needed";
      },
      "RRGGBB");
  app.add_option("--background", background_text,
                 "the colour of +infinity and NaN exponents, and of\n"
                 "what the classic palette leaves (default 000000)")
      ->check(colour_check)
      ->option_text("RRGGBB")
      ->excludes(exponents);
  CLI::Option* write_palette = app.add_option("--write-palette", options.palette_file,
                                              "write the --palette as a .map FILE, and do\n"
                                              "nothing else")
                                   ->option_text("FILE")
                                   ->needs(palette)
                                   ->excludes(job)
                                   ->excludes(from)
                                   ->excludes(exponents)
                                   ->excludes(size);
  app.add_option("--output,-o", options.output,
                 "the PNG file to write (default JOB.png, or the\nmap's name with .png for .exr)")
      ->check(CLI::Validator(
          [](std::string& text) { return text.empty() ? "a file name is needed" : ""; }, "FILE"))
      ->option_text("FILE")
      ->excludes(exponents)
      ->excludes(write_palette);
  app.set_version_flag("--version", std::string("lyapunov-export ") + kLyapunovVersion,
                       "show the program's name and version");
  try {
    app.parse(argument_count, arguments);
  } catch (const CLI::ParseError& error) {
    // --help and --version arrive this way too, with exit code 0.
    if (error.get_exit_code() == 0) return {std::nullopt, app.exit(error)};
    std::fprintf(stderr, "lyapunov-export: %s\nRun lyapunov-export --help for the options.\n",
                 error.what());
    return {std::nullopt, platform::kExportMalformedCommandLine};
  }
  if (options.colour.palette == "list") {
    options.mode = ExportMode::kListPalettes;
    return {std::move(options), 0};
  }
  if (write_palette->count() != 0) {
    if (options.palette_file.empty()) {
      std::fprintf(stderr,
                   "lyapunov-export: --write-palette needs a file name\nRun lyapunov-export "
                   "--help for the options.\n");
      return {std::nullopt, platform::kExportMalformedCommandLine};
    }
    options.mode = ExportMode::kWritePalette;
    return {std::move(options), 0};
  }
  if (options.job_name.empty() && from->count() == 0) {
    std::fprintf(
        stderr,
        "lyapunov-export: JOB is required (or --from FILE)\nRun lyapunov-export --help for "
        "the options.\n");
    return {std::nullopt, platform::kExportMalformedCommandLine};
  }
  if (exponents->count() != 0) options.mode = ExportMode::kExponentMap;
  if (from->count() != 0) options.mode = ExportMode::kRecolour;
  if (options.mode != ExportMode::kPicture && options.exponent_map.empty()) {
    std::fprintf(stderr,
                 "lyapunov-export: the exponent map needs a file name\nRun lyapunov-export "
                 "--help for the options.\n");
    return {std::nullopt, platform::kExportMalformedCommandLine};
  }
  if (range->count() != 0) {
    const ParsedRange parsed = parse_exponent_range(range_text);
    if (!parsed.range) {
      // A range that cannot be used is bad input, as a bad palette file is.
      std::fprintf(stderr, "lyapunov-export: --range %s: %s\n", range_text.c_str(),
                   parsed.fault.c_str());
      return {std::nullopt, platform::kExportJobFile};
    }
    options.colour.range = parsed.range;
  }
  if (options.colour.palette == "classic" && (options.colour.range || options.colour.equalise)) {
    std::fprintf(stderr,
                 "lyapunov-export: the classic palette colours each exponent as the program "
                 "does, without a range: --range and --equalize need another --palette\n"
                 "Run lyapunov-export --help for the options.\n");
    return {std::nullopt, platform::kExportMalformedCommandLine};
  }
  if (!background_text.empty()) {
    options.colour.background = *parse_background(background_text);
    options.colour.background_given = true;
  }
  if (!size_text.empty()) options.size = parse_picture_size(size_text);
  if (stretch) options.fit = PictureFit::kStretch;
  if (options.output.empty() && options.mode == ExportMode::kRecolour) {
    const std::string& map = options.exponent_map;
    const bool exr = map.size() > 4 && map.compare(map.size() - 4, 4, ".exr") == 0;
    options.output = (exr ? map.substr(0, map.size() - 4) : map) + ".png";
  } else if (options.output.empty()) {
    options.output = options.job_name + ".png";
  }
  return {std::move(options), 0};
}
