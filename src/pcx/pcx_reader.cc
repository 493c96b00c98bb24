// The PCX reader: paints a picture file's three plane rows per screen row back onto a rectangle.
// The geometry comes from the caller, never from the file's header.
#include <algorithm>
#include <array>
#include <cassert>
#include <string>

#include "pcx/pcx.h"
#include "pcx/pcx_header.h"
#include "pcx/pcx_stream.h"
#include "platform/os/files.h"
#include "vesa/vesa.h"

namespace {

// Above this a byte is a run code; C0h itself is a pixel byte.
constexpr std::uint8_t kHighestSingleByte = 0xC0;
constexpr std::uint8_t kRunLengthBits = 0x3F;

constexpr std::size_t kLineColumns = 1024;

// One screen row, three bytes (red, green, blue) a pixel, indexed by the absolute column.
using Line = std::array<std::array<std::uint8_t, 3>, kLineColumns>;

// A run that reaches past x2 ends the plane row; its remaining bytes are dropped.
void decode_plane_row(PcxStream& stream, std::uint16_t x1, std::uint16_t x2, int plane,
                      Line& line) {
  unsigned x = x1;
  while (x <= x2) {
    const std::uint8_t b = stream.get_byte();
    if (b <= kHighestSingleByte) {
      line[x][static_cast<std::size_t>(plane)] = b;
      ++x;
      continue;
    }
    const unsigned n = b & kRunLengthBits;
    const std::uint8_t v = stream.get_byte();
    const unsigned end = std::min<unsigned>(x + n, x2 + 1u);
    for (; x < end; ++x) line[x][static_cast<std::size_t>(plane)] = v;
  }
}

std::uint16_t header_word(const std::array<std::uint8_t, kPcxHeaderBytes>& header, std::size_t at) {
  return static_cast<std::uint16_t>(header[at] | header[at + 1] << 8);
}

// What a header says against the rectangle to be painted: its size in pixels, when it differs.
std::string size_problem(const std::array<std::uint8_t, kPcxHeaderBytes>& header,
                         std::size_t header_bytes, unsigned width, unsigned height) {
  if (header_bytes < kPcxHeaderBytes) return "holds no whole picture header";
  constexpr std::size_t kXmin = 4, kYmin = 6, kXmax = 8, kYmax = 10;
  const int file_width = header_word(header, kXmax) - header_word(header, kXmin) + 1;
  const int file_height = header_word(header, kYmax) - header_word(header, kYmin) + 1;
  if (file_width == static_cast<int>(width) && file_height == static_cast<int>(height)) return "";
  return "is a picture of " + std::to_string(file_width) + " x " + std::to_string(file_height) +
         " pixels, not " + std::to_string(width) + " x " + std::to_string(height);
}

// The job's picture is worth reading even from a file that may not be written to.
std::unique_ptr<platform::RawFile> open_picture(const std::string& path) {
  auto& files = platform::file_system();
  if (auto file = files.open(path, platform::OpenMode::read_write)) return file;
  return files.open(path, platform::OpenMode::read);
}

}  // namespace

std::optional<platform::FileFailure> pcx_load(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                                              std::uint16_t y2, const std::string& path) {
  // The rows are held in lines indexed by the absolute column, 1024 of them.
  assert(x1 <= x2 && x2 < kLineColumns && y1 <= y2);
  std::unique_ptr<platform::RawFile> file = open_picture(path);
  // Without a file there is nothing to paint: the screen stays as it is.
  if (!file) return platform::failure_of_latest_operation(path, "cannot open");
  // The header is only looked at, to tell the user; the rectangle stays the caller's.
  std::array<std::uint8_t, kPcxHeaderBytes> header{};
  const std::size_t header_bytes = file->read(header.data(), header.size());
  std::optional<platform::FileFailure> problem;
  const std::string size = size_problem(header, header_bytes, x2 - x1 + 1u, y2 - y1 + 1u);
  if (!size.empty()) problem = platform::FileFailure{path, size, ""};
  const PcxHeapBuffer buffer;
  file->seek(kPcxHeaderBytes);
  PcxStream stream(PcxDirection::kReading, buffer.data(), std::move(file));

  Line line;
  for (unsigned y = y1; y <= y2; ++y) {
    for (int plane = 0; plane < 3; ++plane) decode_plane_row(stream, x1, x2, plane, line);
    for (unsigned x = x1; x <= x2; ++x) {
      const auto& entry = line[x];
      vesa_put_pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), entry[0], entry[1],
                     entry[2]);
    }
  }

  stream.close_file();
  return problem;
}
