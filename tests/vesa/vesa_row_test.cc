// Rows read at once: the same window moves, the same bytes read at each window position and, once
// sorted into planes, the same colours as reading the pixels one by one, across bank switches and
// the pixels that straddle two banks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/fake_bios.h"
#include "vesa/vesa.h"

namespace {

using testing_support::FakeBios;

struct Colours {
  std::vector<std::uint8_t> red, green, blue;
  bool operator==(const Colours&) const = default;
};

// What the display sees of a read: each call of the BIOS as it went in, and each byte read with
// where it was read, whether it came alone or in a block.
struct Access {
  FakeBios::Kind kind;  // a block read counts as byte reads
  std::uint16_t ax = 0, bx = 0, dx = 0;
  std::uint16_t segment = 0, offset = 0;
  bool operator==(const Access&) const = default;
};

std::vector<Access> accesses(const std::vector<FakeBios::Event>& events) {
  std::vector<Access> out;
  for (const FakeBios::Event& e : events) {
    if (e.kind == FakeBios::Kind::kReadBlock) {
      for (std::size_t i = 0; i < e.count; ++i) {
        out.push_back({FakeBios::Kind::kReadByte, 0, 0, 0, e.segment,
                       static_cast<std::uint16_t>(e.offset + i)});
      }
    } else {
      out.push_back({e.kind, e.ax, e.bx, e.dx, e.segment, e.offset});
    }
  }
  return out;
}

class VesaRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    for (std::size_t i = 0; i < bios_.memory.size(); ++i) {
      bios_.memory[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    }
  }

  // Starts from bank 0, so both ways of reading begin with the same window position.
  void from_bank_zero() {
    vesa_set_bank(1);
    vesa_set_bank(0);
    bios_.clear_events();
  }

  FakeBios bios_;
};

struct Span {
  const char* name;
  std::int32_t y, x1, x2;
};

// 1920 bytes per line: rows 34 and 68 hold pixels across a bank end (at FFFFh and FFFEh), row 0
// none; a span may also start or end anywhere in a row, or be empty.
const Span kSpans[] = {
    {"whole_first_row", 0, 0, 639},     {"straddling_at_ffff", 34, 0, 639},
    {"straddling_at_fffe", 68, 0, 639}, {"partial_across_bank_end", 34, 100, 200},
    {"single_pixel", 479, 639, 639},    {"empty", 5, 10, 9},
};

TEST_F(VesaRowTest, MovesTheWindowReadsTheBytesAndGivesTheColoursOfPixelByPixelReads) {
  for (const Span& s : kSpans) {
    SCOPED_TRACE(s.name);
    const std::size_t n = s.x2 >= s.x1 ? static_cast<std::size_t>(s.x2 - s.x1 + 1) : 0;
    Colours one_by_one{std::vector<std::uint8_t>(n), std::vector<std::uint8_t>(n),
                       std::vector<std::uint8_t>(n)};
    from_bank_zero();
    for (std::size_t i = 0; i < n; ++i) {
      vesa_get_pixel(s.x1 + static_cast<std::int32_t>(i), s.y, one_by_one.red[i],
                     one_by_one.green[i], one_by_one.blue[i]);
    }
    const std::vector<Access> expected = accesses(bios_.events());

    // One pixel's worth of bytes more, which a read past the span would overwrite.
    std::vector<std::uint8_t> bytes(3 * (n + 1), 0xEE);
    from_bank_zero();
    vesa_get_row_bytes(s.y, s.x1, s.x2, bytes.data());
    EXPECT_TRUE(accesses(bios_.events()) == expected);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 3, bytes.end()),
              std::vector<std::uint8_t>(3, 0xEE));
    Colours row{std::vector<std::uint8_t>(n), std::vector<std::uint8_t>(n),
                std::vector<std::uint8_t>(n)};
    vesa_bytes_to_planes(bytes.data(), n, row.red.data(), row.green.data(), row.blue.data());
    EXPECT_TRUE(row == one_by_one);
  }
}

}  // namespace
