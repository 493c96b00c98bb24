/*
 * Turns the export's arguments into an ExportOptions, or into the exit code to end with.
 * take_keyframes first lifts out what follows --movie, CLI11 then parses the rest under its checks
 * and its needs and excludes rules, and what those rules cannot express is tested by hand after
 * the parse. The order of those later tests matters: the modes that need no job return first, and
 * a movie returns before an output name is derived from the job. The small text parsers accept a
 * whole text or nothing, and a failure's message is printed here, so that a caller only has to
 * pass the code on.
 */
#include "export/export_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "param_file/typed_values.h"
#include "platform/os/exit_codes.h"
#include "version/version.h"

namespace {

// Reads one side digit by digit, so a sign, a space or a point is refused. Five characters at most
// keep the value at 99999 or less, which cannot overflow; leading zeros count towards the five, so
// 00640 is 640 and 000640 is refused.
std::optional<std::uint32_t> parse_side(const std::string& digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // 0 and 65536 to 99999 pass the length test and are stopped here.
  if (value < 1 || value > kLargestSide) return std::nullopt;
  return value;
}

// A whole text as a finite decimal number.
std::optional<double> parse_number(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no account of the locale and skips no leading space, and it stops at the
  // first character that does not fit.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Reaching the end is what makes the whole text count: 1.5x stops at the x and is refused.
  // from_chars also reads inf and nan, hence the test for a finite value.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The digit's value from 0 to 15, in either case, or -1, which has to be tested for before the
// value is used.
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
  // The leading space parts the argument from the option's name; a flag has no option text and so
  // gets nothing.
  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string& argument = option->get_option_text();
    return argument.empty() ? std::string() : " " + argument;
  }
};

// The keyframes that follow --movie, in their order (job names, and --job VALUES each), taken
// out of the arguments; the rest, --movie itself included, are left for the parser.
struct MovieArguments {
  // Owns the texts that the parser is later handed pointers into, so it has to outlive the parse
  // unchanged.
  std::vector<std::string> rest;
  std::vector<JobReference> keyframes;
};
// Walks the arguments once, with in_keyframes saying whether a bare word is a keyframe or the
// parser's. In "--movie a b --frames 60", a and b become keyframes, while --frames ends the list
// and goes to the parser together with its 60. Left in place, the keyframes would reach the parser
// as JOB and --job, which --movie excludes.
MovieArguments take_keyframes(int argument_count, const char* const* arguments) {
  MovieArguments taken;
  bool in_keyframes = false;
  for (int i = 0; i < argument_count; ++i) {
    const std::string argument = arguments[i];
    // --movie itself stays in the rest, so that the parser can apply the rules tied to it.
    if (argument == "--movie") {
      in_keyframes = true;
      taken.rest.push_back(argument);
      continue;
    }
    // The next argument is taken as the values whatever it begins with, since AMIN may be
    // negative. A --job that comes last has no values and falls through to the parser, which
    // refuses it.
    if (in_keyframes && argument == "--job" && i + 1 < argument_count) {
      taken.keyframes.push_back({"", std::nullopt, arguments[++i]});
      continue;
    }
    // "--job=" is six characters long, and the values start right after them.
    if (in_keyframes && argument.rfind("--job=", 0) == 0) {
      taken.keyframes.push_back({"", std::nullopt, argument.substr(6)});
      continue;
    }
    // A word that begins with a dash is never taken as a job name here. An empty argument gives a
    // keyframe without a name, which check_movie reads as inline values.
    if (in_keyframes && (argument.empty() || argument[0] != '-')) {
      taken.keyframes.push_back({argument, std::nullopt, ""});
      continue;
    }
    // Any other option closes the list, so its own value is not mistaken for a job name; a further
    // --movie opens the list again.
    in_keyframes = false;
    taken.rest.push_back(argument);
  }
  return taken;
}

// Prints the message with the hint at --help and returns the exit code, so that a caller can
// return the call itself.
int malformed(const std::string& message) {
  std::fprintf(stderr, "lyapunov-export: %s\nRun lyapunov-export --help for the options.\n",
               message.c_str());
  return platform::kExportMalformedCommandLine;
}

// Values given inline are read as the dialogue reads them; what it would ask again for is bad
// input, as a parameter file that cannot be read is.
bool read_inline_values(const std::string& text, std::optional<FractalParams>& values) {
  // On a fault the caller's `values` stay as they were, and the message carries the text as it was
  // typed along with the fault found in it.
  TypedJob typed = read_typed_job(text);
  if (!typed.params) {
    std::fprintf(stderr, "lyapunov-export: --job %s: %s\n", text.c_str(), typed.fault.c_str());
    return false;
  }
  values = typed.params;
  return true;
}

// The movie's own options, checked once the parser has taken them.
int check_movie(ExportOptions& options, bool frames_given, const std::string& range_text) {
  // The parser cannot count the keyframes, as they were taken out before it ran.
  if (options.keyframes.size() < 2) {
    return malformed("--movie needs at least two keyframes: JOB1 JOB2 [JOB3 ...]");
  }
  for (JobReference& keyframe : options.keyframes) {
    // An empty name marks a keyframe given inline. Its values are read now, while a named job's
    // parameter file is not opened here; bad values end with the job file's exit code, not with
    // the one for a malformed command line.
    if (keyframe.name.empty() && !read_inline_values(keyframe.values_text, keyframe.values)) {
      return platform::kExportJobFile;
    }
  }
  // The parser's rule runs one way only: --frames needs --movie. That --movie needs --frames is
  // tested here.
  if (!frames_given) return malformed("--movie needs --frames N");
  // Three keyframes need --frames 3 or more. As there are at least two keyframes by now, `frames`
  // is at least 2 from here on, and `frames - 1` below cannot wrap.
  if (options.frames < options.keyframes.size()) {
    return malformed("--frames " + std::to_string(options.frames) +
                     " is fewer than the keyframes: each keyframe is a frame of its own");
  }
  if (options.output.empty()) {
    return malformed(
        "--movie needs --output: a PNG pattern such as frames/zoom-%05d.png, or a "
        ".mp4, .webm or .mkv video");
  }
  if (!range_text.empty()) {
    options.frame_range = parse_frame_range(range_text);
    // Frames count from 0: with --frames 100, the range 0-99 is the whole movie and 0-100 is
    // refused.
    if (!options.frame_range || options.frame_range->last >= options.frames) {
      return malformed("--frame-range " + range_text + " is not a range A-B of the frames 0-" +
                       std::to_string(options.frames - 1));
    }
  }
  options.mode = ExportMode::kMovie;
  return 0;
}

}  // namespace

// Splits at the first dash, so in 3-5-7 the second half is 5-7, which fails as a number. The
// number of frames is not known here; the caller has to compare `last` with it.
std::optional<FrameRange> parse_frame_range(const std::string& text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const auto number = [](const std::string& digits) -> std::optional<std::uint32_t> {
    // Nine digits reach 999999999 at most, which fits in 32 bits without overflow.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
  };
  const auto first = number(text.substr(0, dash));
  const auto last = number(text.substr(dash + 1));
  // Equal ends are allowed: 5-5 is the single frame 5.
  if (!first || !last || *first > *last) return std::nullopt;
  return FrameRange{*first, *last};
}

// Splits at the first small x, so 640X480 is refused, and 640x480x2 fails because its second half
// is not all digits.
std::optional<PictureSize> parse_picture_size(const std::string& text) {
  const std::size_t cross = text.find('x');
  if (cross == std::string::npos) return std::nullopt;
  const auto width = parse_side(text.substr(0, cross));
  const auto height = parse_side(text.substr(cross + 1));
  if (!width || !height) return std::nullopt;
  return PictureSize{*width, *height};
}

// Either the range is set and the fault empty, or the other way round. LO is judged before HI, so
// when both are bad the message speaks of LO.
ParsedRange parse_exponent_range(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return {std::nullopt, "LO:HI is needed"};
  const auto low = parse_number(text.substr(0, colon));
  const auto high = parse_number(text.substr(colon + 1));
  if (!low) return {std::nullopt, "LO is not a number"};
  if (!high) return {std::nullopt, "HI is not a number"};
  if (!(*low < *high)) return {std::nullopt, "LO must be below HI"};
  // Two finite ends can lie further apart than a double can hold: -1e308:1e308 has a difference of
  // 2e308, which becomes infinite.
  if (!std::isfinite(*high - *low)) return {std::nullopt, "HI - LO is too large"};
  return {ExponentRange{*low, *high}, ""};
}

std::optional<PixelColour> parse_background(const std::string& text) {
  // One leading # is dropped before the length is tested, so #ff8000 and ff8000 are the same
  // colour.
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 6) return std::nullopt;
  int level[3] = {};
  for (std::size_t i = 0; i < 6; ++i) {
    const int digit = hex_digit(digits[i]);
    if (digit < 0) return std::nullopt;
    // i / 2 picks the channel, two digits to each: ff8000 gives 255, 128 and 0. Two digits reach
    // 255 at most, so the casts below lose nothing.
    level[i / 2] = level[i / 2] * 16 + digit;
  }
  return PixelColour{static_cast<std::uint8_t>(level[0]), static_cast<std::uint8_t>(level[1]),
                     static_cast<std::uint8_t>(level[2])};
}

// CLI11 reports a malformed command line by an exception; it ends here, as an exit code.
ParsedCommandLine parse_export_options(int argument_count, const char* const* arguments) {
  // `rest` below holds pointers into the strings of movie_arguments.rest, which therefore must not
  // change before the parse is over. Moving the keyframes out leaves those strings alone.
  MovieArguments movie_arguments = take_keyframes(argument_count, arguments);
  std::vector<const char*> rest;
  for (const std::string& argument : movie_arguments.rest) rest.push_back(argument.c_str());
  ExportOptions options;
  options.keyframes = std::move(movie_arguments.keyframes);
  // The parser stores into these texts and into `options` by reference, so they have to stay where
  // they are until it has returned. They become typed values only after the parse.
  std::string range_of_frames;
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
  // JOB is not marked as required, because --job, --from, --movie and others stand in for it; its
  // absence is tested after the parse.
  CLI::Option* job = app.add_option(
      "JOB", options.job_name, "the job name: JOB.dta, and JOB.pcx without --size\nor --exponents");
  // An empty text tells CLI11 that the value is accepted. The check only accepts or refuses; the
  // size itself is parsed again after the parse.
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
  // Shares options.exponent_map with --exponents, which is sound only because the two exclude each
  // other; the mode set later says whether the file is read or written.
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
  // With sides up to 65535 and N up to 8, a side of the sample grid is 524280 at most, so products
  // of size and supersample fit in 32 bits.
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
  // A range and equalisation each settle how the exponents are spread over the palette, so only
  // one of them may be given.
  app.add_flag("--equalize,--equalise", options.colour.equalise,
               "spread the palette by histogram equalisation, so\n"
               "that each colour covers about the same area")
      ->excludes(range)
      ->excludes(exponents);
  // Its acceptance is what lets the code after the parse use parse_background's result without
  // testing it.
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
  // As an empty name is refused here, an empty options.output after the parse means that --output
  // was not given, which the later tests rely on.
  app.add_option("--output,-o", options.output,
                 "the PNG file to write (default JOB.png, or the\nmap's name with .png for .exr)")
      ->check(CLI::Validator(
          [](std::string& text) { return text.empty() ? "a file name is needed" : ""; }, "FILE"))
      ->option_text("FILE")
      ->excludes(exponents)
      ->excludes(write_palette);
  // This is the --job of a single export. Those in the list after --movie never reach the parser,
  // so the exclusion between --movie and --job concerns only a --job outside that list.
  CLI::Option* inline_job =
      app.add_option("--job", options.inline_job_text,
                     "the job's seven values instead of JOB:\nAMIN,AMAX,BMIN,BMAX,SEQUENCE,X0,"
                     "ITERATIONS,\nread as the dialogue reads them (needs --output\nor "
                     "--exponents)")
          ->option_text("VALUES")
          ->excludes(job)
          ->excludes(from);
  bool movie_flag = false;
  CLI::Option* movie = app.add_flag("--movie", movie_flag,
                                    "a zoom movie through the keyframes that follow:\n"
                                    "--movie JOB1 JOB2 [JOB3 ...], each a job name or\n"
                                    "--job VALUES (needs --frames and --output)")
                           ->excludes(job)
                           ->excludes(from)
                           ->excludes(exponents)
                           ->excludes(inline_job);
  // The option is kept so that its count can tell check_movie whether it was given. Its upper
  // limit has eight digits, within the nine that parse_frame_range reads.
  CLI::Option* frames = app.add_option("--frames", options.frames,
                                       "the movie's N frames, the first and the last\n"
                                       "keyframe included")
                            ->check(CLI::Range(1u, 10000000u))
                            ->needs(movie)
                            ->option_text("N");
  // Kept as text, since --frames may stand later on the command line; check_movie compares the two
  // once both are known.
  app.add_option("--frame-range", range_of_frames,
                 "render only the frames A to B of the movie (from\n0; any split gives the "
                 "same files as one run)")
      ->needs(movie)
      ->option_text("A-B");
  app.add_option("--fps", options.fps, "the video's frames a second (default 30)")
      ->check(CLI::Range(1u, 240u))
      ->needs(movie)
      ->option_text("N");
  app.add_option("--quality", options.quality,
                 "the video's quality, 0 to 100 (default 75; higher\nis better and larger)")
      ->check(CLI::Range(0u, 100u))
      ->needs(movie)
      ->option_text("Q");
  CLI::Option* batch = app.add_option("--batch", options.batch_file,
                                      "run one export per line of FILE (the arguments of\n"
                                      "one lyapunov-export call; # starts a comment),\n"
                                      "skipping outputs already made")
                           ->option_text("FILE")
                           ->excludes(job)
                           ->excludes(from)
                           ->excludes(exponents)
                           ->excludes(inline_job)
                           ->excludes(movie)
                           ->excludes(size)
                           ->excludes(palette)
                           ->excludes(write_palette);
  app.set_version_flag("--version", std::string("lyapunov-export ") + kLyapunovVersion,
                       "show the program's name and version");
  try {
    // `rest` still begins with the program's name, as CLI11 expects of an argument vector.
    app.parse(static_cast<int>(rest.size()), rest.data());
  } catch (const CLI::ParseError& error) {
    // --help and --version arrive this way too, with exit code 0.
    if (error.get_exit_code() == 0) return {std::nullopt, app.exit(error)};
    // CLI11's own exit would print its form of the message and return its own code, so the message
    // is written here and the export's code returned.
    std::fprintf(stderr, "lyapunov-export: %s\nRun lyapunov-export --help for the options.\n",
                 error.what());
    return {std::nullopt, platform::kExportMalformedCommandLine};
  }
  // "list" is not a palette but a request, and it wins over every mode tested below. The early
  // returns from here to --batch leave the size, range and background texts unconverted.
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
  if (batch->count() != 0) {
    if (options.batch_file.empty()) return {std::nullopt, malformed("--batch needs a file name")};
    options.mode = ExportMode::kBatch;
    return {std::move(options), 0};
  }
  // The values are read before the test for JOB, so faulty ones are reported with the job file's
  // exit code.
  if (inline_job->count() != 0) {
    if (!read_inline_values(options.inline_job_text, options.inline_job)) {
      return {std::nullopt, platform::kExportJobFile};
    }
    if (options.output.empty() && exponents->count() == 0) {
      return {std::nullopt, malformed("--job needs --output FILE, as there is no job name to "
                                      "name the PNG by")};
    }
  }
  // A movie passes without JOB, as its keyframes take that place.
  if (options.job_name.empty() && from->count() == 0 && inline_job->count() == 0 &&
      movie->count() == 0) {
    std::fprintf(stderr,
                 "lyapunov-export: JOB is required (or --job VALUES, or --from FILE)\nRun "
                 "lyapunov-export --help for the options.\n");
    return {std::nullopt, platform::kExportMalformedCommandLine};
  }
  if (exponents->count() != 0) options.mode = ExportMode::kExponentMap;
  if (from->count() != 0) options.mode = ExportMode::kRecolour;
  // Only a picture, an exponent map or a recolouring gets this far, as the movie mode is set
  // further down; so any mode but kPicture has a map to name.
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
  // The palette is "classic" also when --palette was not given, so --range or --equalize alone is
  // refused as well.
  if (options.colour.palette == "classic" && (options.colour.range || options.colour.equalise)) {
    std::fprintf(stderr,
                 "lyapunov-export: the classic palette colours each exponent as the program "
                 "does, without a range: --range and --equalize need another --palette\n"
                 "Run lyapunov-export --help for the options.\n");
    return {std::nullopt, platform::kExportMalformedCommandLine};
  }
  if (!background_text.empty()) {
    // colour_check has accepted this text, so there is a value to take.
    options.colour.background = *parse_background(background_text);
    // Tells a black that was asked for from the default one: --background 000000 makes
    // asks_for_other_colours true, though the colour is the same.
    options.colour.background_given = true;
  }
  // Left absent without --size, which stands for the job's picture file as it is; size_check has
  // already accepted a text that is there.
  if (!size_text.empty()) options.size = parse_picture_size(size_text);
  if (stretch) options.fit = PictureFit::kStretch;
  // Comes after the colours, size and fit, so that a movie keeps them, and before the default
  // names below, as a movie has no single job to be named after.
  if (movie->count() != 0) {
    const int exit_code = check_movie(options, frames->count() != 0, range_of_frames);
    if (exit_code != 0) return {std::nullopt, exit_code};
    return {std::move(options), 0};
  }
  if (options.output.empty() && options.mode == ExportMode::kRecolour) {
    const std::string& map = options.exponent_map;
    // plane.exr gives plane.png, while plane.map gives plane.map.png. The name must be longer than
    // the ending, so a bare .exr keeps its text and becomes .exr.png.
    const bool exr = map.size() > 4 && map.compare(map.size() - 4, 4, ".exr") == 0;
    options.output = (exr ? map.substr(0, map.size() - 4) : map) + ".png";
  } else if (options.output.empty()) {
    options.output = options.job_name + ".png";
  }
  return {std::move(options), 0};
}
