// Rows of the screen coded before the save, while the scan waits for its next row: the save of
// whole rows then only has to check that the screen still shows what was coded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pcx/pcx_stream.h"
#include "record/picture_size.h"

inline constexpr std::uint16_t kRowAheadWidth = kPictureWidth;  // whole rows only
inline constexpr std::uint16_t kRowsAheadAtMost = kPictureHeight;

// The rows coded so far, from row 0 down. Whoever runs the scans owns one, hands code_row_ahead
// to the scan as its idle work and the object to each save of the screen (pcx_save), so that a
// save in the middle of the scan and the one after it find the rows coded.
class PcxRowsAhead {
 public:
  PcxRowsAhead() = default;
  PcxRowsAhead(const PcxRowsAhead&) = delete;
  PcxRowsAhead& operator=(const PcxRowsAhead&) = delete;

  // Drops every row coded and gives its memory back: a new scan paints a new screen.
  void forget();
  // Codes the next row not coded yet if it lies above finished_rows (the rows the scan has
  // finished), and tells whether it did.
  bool code_row_ahead(std::uint16_t finished_rows);
  // The bytes coded ahead for row y, when the row's pixels (as vesa_get_row_bytes gives them) are
  // still those that were coded; false when the row was not coded ahead or shows anything else.
  bool coded(std::uint16_t y, const std::uint8_t* pixel_bytes, const std::uint8_t*& coded_bytes,
             std::size_t& count) const;

 private:
  // Rows 0 to coded_end_.size() - 1: their pixels as read back, and the bytes they were coded to.
  std::vector<std::uint8_t> pixels_read_;
  std::vector<std::uint8_t> coded_bytes_;
  std::vector<std::size_t> coded_end_;  // where each row's bytes end in coded_bytes_
  // Where a row is coded: a buffer of a stream's size, so that put_byte never writes it out.
  // Left uninitialised: only the first few kilobytes are ever touched.
  std::array<std::uint8_t, kPcxBufferBytes> row_buffer_;
};
