/*
 * Builds a PCX header for a screen rectangle and lays it out as the bytes of the file.
 * pcx_header_for fills in the fields that depend on the rectangle and leaves the others at their
 * defaults; pcx_header_bytes then places each field at its fixed offset through HeaderFiller,
 * independently of how the compiler lays out the struct.
 */
#include "pcx/pcx_header.h"

#include <algorithm>

namespace {

// Writes into the caller's array through a reference, so that array must outlive the filler.
// Offsets are not checked: the caller keeps each field within the header.
class HeaderFiller {
 public:
  explicit HeaderFiller(std::array<std::uint8_t, kPcxHeaderBytes>& bytes) : bytes_(bytes) {}

  void byte(std::size_t offset, std::uint8_t value) { bytes_[offset] = value; }
  // Low byte first, whatever the machine's own byte order: 640 (0x0280) is stored as 80 02.
  void word(std::size_t offset, std::uint16_t value) {
    bytes_[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  template <std::size_t N>
  void block(std::size_t offset, const std::array<std::uint8_t, N>& values) {
    std::copy(values.begin(), values.end(), bytes_.begin() + offset);
  }

 private:
  std::array<std::uint8_t, kPcxHeaderBytes>& bytes_;
};

}  // namespace

PcxHeader pcx_header_for(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
  PcxHeader header;
  header.xmin = x1;
  header.ymin = y1;
  header.xmax = x2;
  header.ymax = y2;
  // Corners are inclusive, so columns 0 to 639 give a width of 640.
  const auto width = static_cast<std::uint16_t>(x2 - x1 + 1);
  header.hdpi = width;
  header.vdpi = static_cast<std::uint16_t>(y2 - y1 + 1);
  header.bytes_per_line = width;
  header.signature_length = static_cast<std::uint8_t>(kPcxSignature.size());
  std::copy(kPcxSignature.begin(), kPcxSignature.end(), header.signature.begin());
  return header;
}

std::array<std::uint8_t, kPcxHeaderBytes> pcx_header_bytes(const PcxHeader& header) {
  // The braces zero the array, so bytes that no field covers are written as zero.
  std::array<std::uint8_t, kPcxHeaderBytes> bytes{};
  HeaderFiller fill(bytes);
  fill.byte(0, header.manufacturer);
  fill.byte(1, header.version);
  fill.byte(2, header.encoding);
  fill.byte(3, header.bits_per_pixel);
  fill.word(4, header.xmin);
  fill.word(6, header.ymin);
  fill.word(8, header.xmax);
  fill.word(10, header.ymax);
  fill.word(12, header.hdpi);
  fill.word(14, header.vdpi);
  fill.block(16, header.colormap);
  fill.byte(64, header.reserved);
  fill.byte(65, header.nplanes);
  fill.word(66, header.bytes_per_line);
  fill.word(68, header.palette_info);
  fill.byte(70, header.signature_length);
  // Only the characters the length counts; the tail of the field stays zero.
  const std::size_t length =
      std::min<std::size_t>(header.signature_length, header.signature.size());
  // The bound above keeps a length larger than the signature array from reading past its end.
  for (std::size_t i = 0; i < length; ++i) {
    fill.byte(71 + i, static_cast<std::uint8_t>(header.signature[i]));
  }
  return bytes;
}
