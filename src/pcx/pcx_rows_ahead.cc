/*
 * Codes whole screen rows into memory, one row a call, and hands a row's bytes out later if its
 * pixels still match. code_row_ahead appends to three vectors in step, and coded_end_.size() both
 * picks the next row and bounds the rows coded can answer for. forget empties them, so coding
 * starts again at row 0.
 */
#include "pcx/pcx_rows_ahead.h"

#include <cstring>

#include "pcx/pcx_plane_coder.h"
#include "vesa/vesa.h"

namespace {

constexpr std::size_t kPlanes = 3;
constexpr std::size_t kRowPlaneBytes = kPlanes * kRowAheadWidth;  // a row, by plane or by pixel
// Every byte a run of one byte of C0h or above: two bytes each.
constexpr std::size_t kMostCodedBytesPerRow = 2 * kRowPlaneBytes;

}  // namespace

void PcxRowsAhead::forget() {
  pixels_read_ = {};
  coded_bytes_ = {};
  coded_end_ = {};
}

bool PcxRowsAhead::code_row_ahead(std::uint16_t finished_rows) {
  const std::size_t y = coded_end_.size();
  if (y >= finished_rows || y >= kRowsAheadAtMost) return false;
  if (y == 0) {
    // Room for every row from the start: growing would copy what is there again and again.
    pixels_read_.reserve(kRowsAheadAtMost * kRowPlaneBytes);
    coded_bytes_.reserve(kRowsAheadAtMost * kMostCodedBytesPerRow);
    coded_end_.reserve(kRowsAheadAtMost);
  }
  pixels_read_.resize((y + 1) * kRowPlaneBytes);
  std::uint8_t* const pixels = pixels_read_.data() + y * kRowPlaneBytes;
  vesa_get_row_bytes(static_cast<std::int32_t>(y), 0, kRowAheadWidth - 1, pixels);
  std::array<std::uint8_t, kRowPlaneBytes> planes;
  vesa_bytes_to_planes(pixels, kRowAheadWidth, planes.data(), planes.data() + kRowAheadWidth,
                       planes.data() + 2 * kRowAheadWidth);

  // A new stream for each row starts at the buffer's first byte, so held() gives this row's bytes
  // alone.
  PcxStream stream(PcxDirection::kWriting, row_buffer_.data(), nullptr);
  for (std::size_t plane = 0; plane < kPlanes; ++plane) {
    pcx_code_plane_row(stream, planes.data() + plane * kRowAheadWidth, kRowAheadWidth);
  }
  coded_bytes_.insert(coded_bytes_.end(), stream.held(), stream.held() + stream.held_bytes());
  // Pushed last, since the grown size is what makes row y count as coded.
  coded_end_.push_back(coded_bytes_.size());
  return true;
}

bool PcxRowsAhead::coded(std::uint16_t y, const std::uint8_t* pixel_bytes,
                         const std::uint8_t*& coded_bytes, std::size_t& count) const {
  if (y >= coded_end_.size()) return false;
  const std::uint8_t* pixels = pixels_read_.data() + std::size_t{y} * kRowPlaneBytes;
  if (std::memcmp(pixels, pixel_bytes, kRowPlaneBytes) != 0) return false;
  // With ends 700 and 1500, row 1 starts at 700 and has 800 bytes. The pointer handed out leads
  // into coded_bytes_, so it must be used before forget.
  const std::size_t start = y == 0 ? 0 : coded_end_[y - 1];
  coded_bytes = coded_bytes_.data() + start;
  count = coded_end_[y] - start;
  return true;
}
