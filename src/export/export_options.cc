#include "export/export_options.h"

#include <CLI/CLI.hpp>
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

// CLI11 reports a malformed command line by an exception; it ends here, as an exit code.
ParsedCommandLine parse_export_options(int argument_count, const char* const* arguments) {
  ExportOptions options;
  std::string size_text;
  bool stretch = false;
  CLI::App app{
      "Writes a lyapunov job's picture as a PNG file: the picture file as it stands,\n"
      "or rendered afresh at any size; or writes the exponents of a fresh render as\n"
      "an OpenEXR exponent map, and makes the PNG of such a map.\n",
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
  app.add_option("--output,-o", options.output,
                 "the PNG file to write (default JOB.png, or the\nmap's name with .png for .exr)")
      ->check(CLI::Validator(
          [](std::string& text) { return text.empty() ? "a file name is needed" : ""; }, "FILE"))
      ->option_text("FILE")
      ->excludes(exponents);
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
