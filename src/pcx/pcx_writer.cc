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
constexpr std::size_t kPlaneRowBytes = 1024;

// One screen row, plane by plane (red, green, blue), indexed by the absolute column.
std::array<std::array<std::uint8_t, kPlaneRowBytes>, 3> line_planes;

bool save_succeeded = false;
std::string save_error;

// Hands the run over through the run state that put_byte reads.
void hand_over_run(std::uint8_t length, std::uint8_t value) {
  run_code = static_cast<std::uint8_t>(length | kRunCodeBits);
  run_value = value;
  put_byte();
}

// Bit j set for each nonzero byte j of the word (byte 0 the lowest): each byte's top bit is set
// when the byte is nonzero, without carries between bytes, and one multiplication gathers the
// eight top bits into the highest byte.
std::uint64_t nonzero_bytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  const std::uint64_t top = (((word & kLow7) + kLow7) | word) & ~kLow7;
  return ((top >> 7) * std::uint64_t{0x0102040810204080}) >> 56;
}

// Where runs of equal bytes may end in bytes[0..count): bit i of the mask words is set when
// byte i differs from byte i - 1. Bit 0 is set (the first byte opens a run without being
// compared with anything) and so is bit count, the row's end; none above it.
void mark_changes(const std::uint8_t* bytes, std::size_t count, std::uint64_t* changes) {
  // The bytes behind one in front that differs from the first, and room to read past the end.
  std::uint8_t padded[kPlaneRowBytes + 16] = {};
  padded[0] = static_cast<std::uint8_t>(~bytes[0]);
  std::memcpy(padded + 1, bytes, count);
  const std::size_t words = count / 64 + 1;
  for (std::size_t w = 0; w < words; ++w) changes[w] = 0;
  for (std::size_t i = 0; i < count; i += 8) {
    std::uint64_t differing = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::uint64_t these = 0, before = 0;
      std::memcpy(&these, padded + 1 + i, 8);
      std::memcpy(&before, padded + i, 8);
      differing = nonzero_bytes(these ^ before);
    } else {
      for (std::size_t j = 0; j < 8; ++j) {
        differing |= std::uint64_t{padded[1 + i + j] != padded[i + j]} << j;
      }
    }
    changes[i / 64] |= differing << (i % 64);
  }
  // Nothing past the end, and the end itself closes the last run.
  const std::size_t last = count / 64;
  changes[last] &= (std::uint64_t{1} << (count % 64)) - 1;
  changes[last] |= std::uint64_t{1} << (count % 64);
}

// Each plane row is encoded by itself: no run reaches into the next one. A run ends at a
// different byte, at 63 bytes or at the row's end; so a stretch of equal bytes is handed over
// as runs of 63 and what is left. The stretches are found from a mask of the places where the
// bytes change, which takes no branch per byte.
void encode_plane_row(std::uint16_t x1, std::uint16_t x2, int plane) {
  if (x2 < x1) {
    run_code = 0;
    return;
  }
  const std::uint8_t* row = line_planes[static_cast<std::size_t>(plane)].data() + x1;
  const std::size_t count = std::size_t{x2} - x1 + 1;
  std::uint64_t changes[kPlaneRowBytes / 64 + 1];
  mark_changes(row, count, changes);
  std::size_t start = 0;
  std::size_t base = 0;                                    // the bit position of changes[base / 64]
  std::uint64_t pending = changes[0] & ~std::uint64_t{1};  // changes after start
  for (;;) {
    while (pending == 0) {
      base += 64;
      pending = changes[base / 64];
    }
    const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(pending));
    pending &= pending - 1;
    const std::uint8_t value = row[start];
    std::size_t length = end - start;
    for (; length > kLongestRun; length -= kLongestRun) hand_over_run(kLongestRun, value);
    hand_over_run(static_cast<std::uint8_t>(length), value);
    if (end == count) return;
    start = end;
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
