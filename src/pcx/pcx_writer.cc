// The PCX writer: a screen rectangle read back from the display, stored as three run-length
// encoded plane rows (red, green, blue) per screen row.
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "pcx/pcx.h"
#include "pcx/pcx_header.h"
#include "pcx/pcx_stream.h"
#include "platform/files.h"
#include "vesa/vesa.h"

namespace {

constexpr std::uint8_t kRowMarkGrey = 250;
constexpr std::uint8_t kLongestRun = 63;
constexpr std::uint8_t kRunCodeBits = 0xC0;

// One screen row, plane by plane (red, green, blue), indexed by the absolute column.
std::array<std::array<std::uint8_t, 1024>, 3> line_planes;

bool save_succeeded = false;
std::string save_error;

// Hands the run over through the run state that put_byte reads.
void hand_over_run(std::uint8_t length, std::uint8_t value) {
  run_code = static_cast<std::uint8_t>(length | kRunCodeBits);
  run_value = value;
  put_byte();
}

// The first index from `from` on, up to `end`, whose byte differs from `value`: eight bytes
// are compared at a time.
unsigned end_of_run(const std::uint8_t* row, unsigned from, unsigned end, std::uint8_t value) {
  const std::uint64_t repeated = value * std::uint64_t{0x0101010101010101};
  for (; from + 8 <= end; from += 8) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, row + from, 8);
    const std::uint64_t differing = bytes ^ repeated;
    if (differing != 0) {
      // The byte at the lowest address is the lowest on little-endian machines.
      const int bits_before = std::endian::native == std::endian::little
                                  ? std::countr_zero(differing)
                                  : std::countl_zero(differing);
      return from + static_cast<unsigned>(bits_before) / 8;
    }
  }
  while (from < end && row[from] == value) ++from;
  return from;
}

// Each plane row is encoded by itself: no run reaches into the next one. A run ends at a
// different byte, at 63 bytes or at the row's end; so a stretch of equal bytes is handed over
// as runs of 63 and what is left.
void encode_plane_row(std::uint16_t x1, std::uint16_t x2, int plane) {
  if (x2 < x1) {
    run_code = 0;
    return;
  }
  const std::uint8_t* row = line_planes[static_cast<std::size_t>(plane)].data();
  const unsigned end = x2 + 1u;
  for (unsigned x = x1; x < end;) {
    const std::uint8_t value = row[x];
    const unsigned stretch_end = end_of_run(row, x + 1, end, value);
    unsigned length = stretch_end - x;
    for (; length > kLongestRun; length -= kLongestRun) hand_over_run(kLongestRun, value);
    hand_over_run(static_cast<std::uint8_t>(length), value);
    x = stretch_end;
  }
}

}  // namespace

void pcx_save(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              const std::string& path) {
  pcx_take_buffer();
  pcx_clear_write_failure();
  pcx_file = platform::file_system().create(path);
  if (!pcx_file) pcx_note_write_failure("cannot create");

  const auto header = pcx_header_bytes(pcx_header_for(x1, y1, x2, y2));
  pcx_write_to_file(header.data(), header.size());
  pcx_pos = 1;

  // Even when the file is lost the whole rectangle is read and marked, as the user expects.
  for (unsigned y = y1; y <= y2; ++y) {
    vesa_get_row(static_cast<std::int32_t>(y), x1, x2, &line_planes[0][x1], &line_planes[1][x1],
                 &line_planes[2][x1]);
    for (int plane = 0; plane < 3; ++plane) encode_plane_row(x1, x2, plane);
    // The row is encoded already, so the mark shows progress without reaching the file.
    vesa_put_pixel(x1, static_cast<std::int32_t>(y), kRowMarkGrey, kRowMarkGrey, kRowMarkGrey);
  }

  pcx_write_out();
  pcx_finish_file();
  pcx_return_buffer();

  save_succeeded = pcx_write_failure().empty();
  save_error = save_succeeded ? std::string() : path + ": " + pcx_write_failure();
}

bool pcx_save_succeeded() { return save_succeeded; }
const std::string& pcx_save_error() { return save_error; }
