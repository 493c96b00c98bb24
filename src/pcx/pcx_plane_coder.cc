#include "pcx/pcx_plane_coder.h"

#include <bit>
#include <cstring>

#include "pcx/pcx_stream.h"

namespace {

constexpr std::uint8_t kLongestRun = 63;
constexpr std::uint8_t kRunCodeBits = 0xC0;

void hand_over_run(PcxStream& stream, std::uint8_t length, std::uint8_t value) {
  stream.put_byte(static_cast<std::uint8_t>(length | kRunCodeBits), value);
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

}  // namespace

void pcx_code_plane_row(PcxStream& stream, const std::uint8_t* row, std::size_t count) {
  if (count == 0) return;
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
    for (; length > kLongestRun; length -= kLongestRun) hand_over_run(stream, kLongestRun, value);
    hand_over_run(stream, static_cast<std::uint8_t>(length), value);
    if (end == count) return;
    start = end;
  }
}
