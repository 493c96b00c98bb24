/*
 * Turns the text of a palette file into a Palette, and a table palette back into .map text.
 * load_palette_file reads the file in blocks and picks read_gpl or read_map by its first bytes.
 * Both walk the text with Lines, pass colour lines to a PaletteParser and end with its finish(),
 * which checks the lower limit. The first bad line stops the reading with a failure that gives its
 * number. Lines and words are views, so the text must outlive the parse.
 */
#include "export/palette_files.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

constexpr std::string_view kGimpHeader = "GIMP Palette";
constexpr std::string_view kBlanks = " \t";

// The file name without its directory and its last extension: "maps/blues.map" -> "blues".
std::string stem_of(std::string_view file_name) {
  std::string_view base = file_name.substr(platform::directory_part(file_name).size());
  const std::size_t dot = base.rfind('.');
  // A dot in first place is part of the name: ".map" stays ".map", while "a.b.map" becomes "a.b".
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  return std::string(base);
}

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The next word of line, removed from it; empty at the end.
std::string_view take_word(std::string_view& line) {
  const std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    line = {};
    return {};
  }
  // At the last word the search finds no blank and returns npos, which the minimum turns into the
  // line's end.
  const std::size_t end = std::min(line.find_first_of(kBlanks, first), line.size());
  const std::string_view word = line.substr(first, end - first);
  line.remove_prefix(end);
  return word;
}

// Splits text into lines without their LF or CR LF; a last line without LF counts.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool next(std::string_view& line) {
    // A final LF leaves nothing behind it, so "a" with LF is one line, not two; an empty line in
    // the middle still counts and keeps the numbers right.
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return true;
  }
  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

// Gathers the colours of one file over many calls. finish() moves the palette out, so it must be
// the last call.
class PaletteParser {
 public:
  explicit PaletteParser(std::string_view file_name) : file_(file_name) {
    palette_.name = stem_of(file_name);
  }

  platform::FileFailure failure(int line, std::string what) const {
    return {std::string(file_), "line " + std::to_string(line) + ": " + std::move(what), ""};
  }

  // Reads "R G B" from the front of line; the rest of line is left for the caller.
  std::optional<platform::FileFailure> add_colour(std::string_view& line, int line_number) {
    // Tested before adding: the 65536th colour is still taken, the next one refused.
    if (palette_.colours.size() == kMaxPaletteColours) {
      return failure(line_number,
                     "a palette has at most " + std::to_string(kMaxPaletteColours) + " colours");
    }
    std::uint8_t levels[3] = {};
    for (int channel = 0; channel < 3; ++channel) {
      const std::string_view word = take_word(line);
      if (word.empty()) {
        // channel is also the count of numbers read so far: "10 20" stops here with channel 2.
        return failure(line_number, "has " + std::to_string(channel) + " of the 3 numbers R G B");
      }
      int value = 0;
      for (const char c : word) {
        if (c < '0' || c > '9')
          return failure(line_number, "\"" + std::string(word) + "\" is not a number 0..255");
        // The cap keeps a long run of digits from overflowing int: "99999" goes 9, 99, 999, 1000,
        // 1000 and is then refused as over 255. Leading zeros do no harm, "007" is 7.
        value = std::min(value * 10 + (c - '0'), 1000);  // 1000: anything out of range
      }
      if (value > 255) return failure(line_number, std::string(word) + " is out of 0..255");
      levels[channel] = static_cast<std::uint8_t>(value);
    }
    palette_.colours.push_back({levels[0], levels[1], levels[2]});
    return std::nullopt;
  }

  PaletteRead finish() {
    if (palette_.colours.size() < kMinPaletteColours) {
      return platform::FileFailure{std::string(file_),
                                   "has " + std::to_string(palette_.colours.size()) +
                                       (palette_.colours.size() == 1 ? " colour" : " colours") +
                                       "; a palette has " + std::to_string(kMinPaletteColours) +
                                       " to " + std::to_string(kMaxPaletteColours) + " colours",
                                   ""};
    }
    return std::move(palette_);
  }

  void set_name(std::string_view name) {
    // An empty "Name:" line keeps the name taken from the file; of several filled ones the last
    // wins.
    if (!name.empty()) palette_.name = std::string(name);
  }

 private:
  std::string_view file_;
  Palette palette_;
};

// Only the prefix is compared, so "Name:Blues" matches without a blank. substr stops at the end of
// a shorter line, which then simply differs.
bool starts_with_word(std::string_view line, std::string_view keyword) {
  return line.substr(0, keyword.size()) == keyword;
}

}  // namespace

// Every line that is not blank must begin with a colour, so a line such as "# sky" is refused
// here, though read_gpl skips it.
PaletteRead read_map(std::string_view file_name, std::string_view text) {
  PaletteParser parser(file_name);
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    if (trim(line).empty()) continue;
    // A comment starts only after a blank: "1 2 3x" is refused, not read as 3 and "x".
    if (auto failure = parser.add_colour(line, lines.number())) return *failure;
  }
  return parser.finish();
}

PaletteRead read_gpl(std::string_view file_name, std::string_view text) {
  PaletteParser parser(file_name);
  Lines lines(text);
  std::string_view line;
  // An empty text has no first line; line is then still empty and the same message reports it.
  if (!lines.next(line) || trim(line) != kGimpHeader) {
    return parser.failure(1, "\"" + std::string(line) + "\" where \"GIMP Palette\" is wanted");
  }
  while (lines.next(line)) {
    const std::string_view content = trim(line);
    if (content.empty() || content.front() == '#') continue;
    if (starts_with_word(content, "Name:")) {
      parser.set_name(trim(content.substr(5)));
    } else if (starts_with_word(content, "Columns:")) {
      continue;  // a layout hint for GIMP's palette view
    } else if (auto failure = parser.add_colour(line, lines.number())) {
      return *failure;
    }
  }
  return parser.finish();
}

std::optional<std::string> write_map(const Palette& palette) {
  if (palette.kind == PaletteKind::classic) return std::nullopt;
  std::string text;
  // The longest line, "255 255 255" and its LF, takes 12 characters, so the text grows without a
  // new allocation.
  text.reserve(palette.colours.size() * 12);
  for (const PixelColour& colour : palette.colours) {
    text += std::to_string(colour.red) + ' ' + std::to_string(colour.green) + ' ' +
            std::to_string(colour.blue) + '\n';
  }
  return text;
}

PaletteRead load_palette_file(platform::FileSystem& files, const std::string& name) {
  const std::unique_ptr<platform::RawFile> file = files.open(name, platform::OpenMode::read);
  if (!file) return platform::FileFailure{name, "cannot open", files.last_error()};
  std::string text;
  char block[65536];
  for (;;) {
    const std::size_t count = file->read(block, sizeof block);
    if (count == 0) break;
    text.append(block, count);
    // Checked after each block, so a huge file costs at most one block beyond the limit in memory;
    // exactly 16 MiB passes.
    if (text.size() > kMaxPaletteFileBytes) {
      file->close();
      return platform::FileFailure{name, "is over 16 MiB, too long for a palette", ""};
    }
  }
  file->close();
  // The header must stand at the very first byte to choose .gpl; behind a blank it goes to
  // read_map, which refuses the word "GIMP". "GIMP Palette 2" does reach read_gpl, but fails there
  // because the whole line must match.
  if (text.substr(0, kGimpHeader.size()) == kGimpHeader) return read_gpl(name, text);
  return read_map(name, text);
}
