// Shared pieces of the picture-file tests: colours on the emulated screen, scratch directories,
// whole files, and the PPM pictures the outside tools write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vesa/vesa.h"

namespace pcx_testing {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  return out << "(" << int(colour.red) << ", " << int(colour.green) << ", " << int(colour.blue)
             << ")";
}

struct Rect {
  std::uint16_t x1, y1, x2, y2;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
};

inline constexpr Rect kFullScreen{0, 0, 639, 479};

// A picture with something for every corner of the coder: long runs (past 63 and up to a row's
// end), bytes of C0h and above, neighbours that all differ, and three planes that differ from
// each other so that a swapped channel shows.
inline Rgb fixture_colour(int x, int y) {
  // Grey rows let a coder that carries runs from one plane row into the next show itself.
  if (y % 11 == 0) return {0x77, 0x77, 0x77};
  const auto red = static_cast<std::uint8_t>(((x / 80) * 37 + y) & 0xFF);
  const auto green = static_cast<std::uint8_t>(x < 200 ? 0xC0 + (y & 0x3F) : (x * 5 + y * 3));
  const std::uint32_t mixed =
      (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
  const auto blue = static_cast<std::uint8_t>(y % 7 == 0 ? 0x05 : (mixed >> 7));
  return {red, green, blue};
}

template <typename ColourOf>
void paint(const Rect& rect, ColourOf colour_of) {
  for (int y = rect.y1; y <= rect.y2; ++y) {
    for (int x = rect.x1; x <= rect.x2; ++x) {
      const Rgb colour = colour_of(x, y);
      vesa_put_pixel(x, y, colour.red, colour.green, colour.blue);
    }
  }
}

inline Rgb pixel_at(int x, int y) {
  Rgb colour;
  vesa_get_pixel(x, y, colour.red, colour.green, colour.blue);
  return colour;
}

// The rectangle's pixels, row by row.
inline std::vector<Rgb> read_screen(const Rect& rect) {
  std::vector<Rgb> pixels;
  pixels.reserve(static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()));
  for (int y = rect.y1; y <= rect.y2; ++y) {
    for (int x = rect.x1; x <= rect.x2; ++x) pixels.push_back(pixel_at(x, y));
  }
  return pixels;
}

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pcx_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_whole_file(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

inline std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

inline std::string repeated(int count, std::string piece) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// The 128 bytes of the header of a full-screen picture, written out by hand.
inline std::string full_screen_header() {
  std::string header = bytes({0x0A, 0x05, 0x01, 0x08});
  header += bytes({0, 0, 0, 0, 0x7F, 0x02, 0xDF, 0x01});  // 0, 0, 639, 479
  header += bytes({0x80, 0x02, 0xE0, 0x01});              // 640, 480
  header += std::string(48, '\0');
  header += bytes({0x00, 0x03});
  header += bytes({0x80, 0x02, 0x01, 0x00});  // 640, 1
  header += '\x20';
  header += "lyapunov fractal picture, 24 bit";
  header += std::string(25, '\0');
  return header;
}

// An independent reading of run-length coded plane rows (red, green, blue for each row), for
// checking what the writer stored without going through the program's reader. Runs are
// allowed to reach into the next plane row, as a careless writer would make them.
inline std::vector<Rgb> decode_planes(const std::string& data, int width, int height) {
  std::vector<std::uint8_t> planar;
  std::size_t at = 0;
  const std::size_t wanted = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  while (planar.size() < wanted && at < data.size()) {
    const auto code = static_cast<std::uint8_t>(data[at++]);
    if (code > 0xC0 && at < data.size()) {
      const auto value = static_cast<std::uint8_t>(data[at++]);
      planar.insert(planar.end(), code & 0x3F, value);
    } else {
      planar.push_back(code);
    }
  }
  planar.resize(wanted);
  std::vector<Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    const auto plane_width = static_cast<std::size_t>(width);
    for (std::size_t x = 0; x < plane_width; ++x) {
      pixels.push_back(
          {planar[row + x], planar[row + plane_width + x], planar[row + 2 * plane_width + x]});
    }
  }
  return pixels;
}

struct Ppm {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
};

// A binary PPM with a maximum value of 255 (what pcxtoppm, convert and Pillow write).
inline std::optional<Ppm> read_ppm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Ppm picture;
  in >> magic >> picture.width >> picture.height >> maximum;
  if (!in || magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0) {
    return std::nullopt;
  }
  in.get();  // the single white space after the header
  const std::size_t count =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  std::string data(count * 3, '\0');
  if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return std::nullopt;
  picture.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    picture.pixels[i] = {static_cast<std::uint8_t>(data[3 * i]),
                         static_cast<std::uint8_t>(data[3 * i + 1]),
                         static_cast<std::uint8_t>(data[3 * i + 2])};
  }
  return picture;
}

inline void write_ppm(const std::string& path, int width, int height,
                      const std::vector<Rgb>& pixels) {
  std::ostringstream out;
  out << "P6\n" << width << " " << height << "\n255\n";
  for (const Rgb& colour : pixels) {
    out << static_cast<char>(colour.red) << static_cast<char>(colour.green)
        << static_cast<char>(colour.blue);
  }
  write_whole_file(path, out.str());
}

}  // namespace pcx_testing
