// The 128-byte header of a picture file: PCX version 5, three 8-bit planes, run-length encoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kPcxHeaderBytes = 128;

// The text that ends every header, behind its length byte.
inline constexpr std::string_view kPcxSignature = "lyapunov fractal picture, 24 bit";
static_assert(kPcxSignature.size() == 32);

struct PcxHeader {
  std::uint8_t manufacturer = 10;
  std::uint8_t version = 5;
  std::uint8_t encoding = 1;        // run-length encoding
  std::uint8_t bits_per_pixel = 8;  // in one plane
  std::uint16_t xmin = 0;
  std::uint16_t ymin = 0;
  std::uint16_t xmax = 0;
  std::uint16_t ymax = 0;
  // The rectangle's size in pixels, not a resolution: old pictures carry it here.
  std::uint16_t hdpi = 0;
  std::uint16_t vdpi = 0;
  std::array<std::uint8_t, 48> colormap{};
  std::uint8_t reserved = 0;
  std::uint8_t nplanes = 3;
  std::uint16_t bytes_per_line = 0;
  std::uint16_t palette_info = 1;
  // A length-prefixed text of up to 57 characters that fills the rest of the header; it covers
  // where other writers put their screen size.
  std::uint8_t signature_length = 0;
  std::array<char, 57> signature{};
};

// The header of a picture of the rectangle (x1, y1)-(x2, y2), corners inclusive.
PcxHeader pcx_header_for(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);

// The header as it stands in the file, words little-endian.
std::array<std::uint8_t, kPcxHeaderBytes> pcx_header_bytes(const PcxHeader& header);
