#include "pcx/pcx_rows_ahead.h"

#include <array>
#include <cstring>
#include <vector>

#include "pcx/pcx.h"
#include "pcx/pcx_plane_coder.h"
#include "pcx/pcx_stream.h"
#include "vesa/vesa.h"

namespace {

constexpr std::size_t kPlanes = 3;
constexpr std::size_t kRowPlaneBytes = kPlanes * kRowAheadWidth;  // a row, by plane or by pixel
// Every byte a run of one byte of C0h or above: two bytes each.
constexpr std::size_t kMostCodedBytesPerRow = 2 * kRowPlaneBytes;

// Rows 0 to coded_end.size() - 1: their pixels as read back, and the bytes they were coded to.
struct RowsCoded {
  std::vector<std::uint8_t> pixels_read;
  std::vector<std::uint8_t> coded_bytes;
  std::vector<std::size_t> coded_end;  // where each row's bytes end in coded_bytes
};

// Kept to the end of the process: the system takes its megabytes back at exit faster than a
// destructor gives them back.
RowsCoded& rows_coded() {
  static RowsCoded& rows = *new RowsCoded;
  return rows;
}

// Where a row is coded: a buffer of a stream's size, so that put_byte never writes it out.
std::array<std::uint8_t, kPcxBufferBytes> row_buffer;

}  // namespace

void pcx_forget_rows_ahead() {
  auto& [pixels_read, coded_bytes, coded_end] = rows_coded();
  pixels_read = {};
  coded_bytes = {};
  coded_end = {};
}

bool pcx_code_row_ahead(std::uint16_t finished_rows) {
  auto& [pixels_read, coded_bytes, coded_end] = rows_coded();
  const std::size_t y = coded_end.size();
  if (y >= finished_rows || y >= kRowsAheadAtMost) return false;
  if (y == 0) {
    // Room for every row from the start: growing would copy what is there again and again.
    pixels_read.reserve(kRowsAheadAtMost * kRowPlaneBytes);
    coded_bytes.reserve(kRowsAheadAtMost * kMostCodedBytesPerRow);
    coded_end.reserve(kRowsAheadAtMost);
  }
  pixels_read.resize((y + 1) * kRowPlaneBytes);
  std::uint8_t* const pixels = pixels_read.data() + y * kRowPlaneBytes;
  vesa_get_row_bytes(static_cast<std::int32_t>(y), 0, kRowAheadWidth - 1, pixels);
  std::array<std::uint8_t, kRowPlaneBytes> planes;
  vesa_bytes_to_planes(pixels, kRowAheadWidth, planes.data(), planes.data() + kRowAheadWidth,
                       planes.data() + 2 * kRowAheadWidth);

  PcxStream stream(PcxDirection::kWriting, row_buffer.data(), nullptr);
  for (std::size_t plane = 0; plane < kPlanes; ++plane) {
    pcx_code_plane_row(stream, planes.data() + plane * kRowAheadWidth, kRowAheadWidth);
  }
  coded_bytes.insert(coded_bytes.end(), stream.held(), stream.held() + stream.held_bytes());
  coded_end.push_back(coded_bytes.size());
  return true;
}

bool pcx_coded_ahead(std::uint16_t y, const std::uint8_t* pixel_bytes, const std::uint8_t*& coded,
                     std::size_t& count) {
  const auto& [pixels_read, coded_bytes, coded_end] = rows_coded();
  if (y >= coded_end.size()) return false;
  const std::uint8_t* pixels = pixels_read.data() + std::size_t{y} * kRowPlaneBytes;
  if (std::memcmp(pixels, pixel_bytes, kRowPlaneBytes) != 0) return false;
  const std::size_t start = y == 0 ? 0 : coded_end[y - 1];
  coded = coded_bytes.data() + start;
  count = coded_end[y] - start;
  return true;
}
