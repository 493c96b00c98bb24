// Pixel access at 1920 bytes per line, observed through a BIOS that records every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/fake_bios.h"
#include "vesa/vesa.h"

namespace {

using testing_support::FakeBios;
using Kind = FakeBios::Kind;

// The accesses are expected through window A; steps() fails the test on any other segment.
constexpr std::uint16_t kSegment = FakeBios::kSegmentA;

// One step of a pixel access: a byte or block access at an offset, or a switch to a position.
struct Step {
  Kind kind;
  // For an access the offset within the window, for a far call the position passed in DX.
  std::uint16_t offset_or_position;
  // Compared for byte accesses alone; expected block steps and switches leave it at 0.
  std::uint8_t value = 0;
};

// The accesses and switches in the order issued; interrupts of other functions are left out.
std::vector<Step> steps(const FakeBios& bios) {
  std::vector<Step> result;
  for (const FakeBios::Event& event : bios.events()) {
    switch (event.kind) {
      case Kind::kFarCall:
        result.push_back({Kind::kFarCall, event.dx});
        break;
      // With a window function present switches come as far calls, so dropping interrupts loses no
      // switch of these tests.
      case Kind::kInterrupt:
        break;
      // The remaining kinds are memory accesses. Their segment, and for blocks the length of three
      // bytes, are checked here, so that the expected steps need not repeat them.
      default:
        EXPECT_EQ(event.segment, kSegment);
        if (event.kind == Kind::kReadBlock || event.kind == Kind::kWriteBlock) {
          EXPECT_EQ(event.count, 3u);
        }
        result.push_back({event.kind, event.offset, event.value});
        break;
    }
  }
  return result;
}

void expect_steps(const std::vector<Step>& actual, const std::vector<Step>& expected) {
  // Guards the indexing below. A failure ends this helper but not the test that called it.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].kind, expected[i].kind) << "step " << i;
    EXPECT_EQ(actual[i].offset_or_position, expected[i].offset_or_position) << "step " << i;
    // A block step carries no colour to compare; the tests look at the memory or at the colours
    // read back instead.
    if (expected[i].kind == Kind::kWriteByte || expected[i].kind == Kind::kReadByte) {
      EXPECT_EQ(actual[i].value, expected[i].value) << "step " << i;
    }
  }
}

// Gives each test a fresh recording BIOS, built before SetUp calls vesa_init. The events of that
// setup are still in the record, so tests that compare steps clear it first.
class VesaPixelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vesa_init(kMode640x480TrueColour)); }
  FakeBios bios_;
};

// A pixel whose three bytes lie in two banks, with the bank and offset of its first byte. At FFFFh
// one byte is in the lower bank, at FFFEh two are.
struct StraddleCase {
  std::int32_t x, y;
  std::uint16_t bank;
  std::uint16_t offset;  // FFFEh or FFFFh
};

// VesaPixelTest is a plain fixture, so the parameter comes in through the second base.
class VesaStraddlingPixelTest : public VesaPixelTest,
                                public ::testing::WithParamInterface<StraddleCase> {};

TEST_P(VesaStraddlingPixelTest, GoesByteByByteWithTheSwitchAfterTheLowerBanksLastByte) {
  const StraddleCase& c = GetParam();
  const std::uint16_t next = static_cast<std::uint16_t>(c.bank + 1);
  // Puts the window on the lower bank beforehand, so that the write shows just the switch in the
  // middle of the pixel.
  vesa_set_bank(c.bank);
  bios_.clear_events();

  // Blue is stored first, so the order in memory is C3, B2, A1.
  vesa_put_pixel(c.x, c.y, 0xA1, 0xB2, 0xC3);
  if (c.offset == 0xFFFF) {
    expect_steps(steps(bios_), {{Kind::kWriteByte, 0xFFFF, 0xC3},
                                {Kind::kFarCall, next},
                                {Kind::kWriteByte, 0x0000, 0xB2},
                                {Kind::kWriteByte, 0x0001, 0xA1}});
  } else {
    expect_steps(steps(bios_), {{Kind::kWriteByte, 0xFFFE, 0xC3},
                                {Kind::kWriteByte, 0xFFFF, 0xB2},
                                {Kind::kFarCall, next},
                                {Kind::kWriteByte, 0x0000, 0xA1}});
  }
  // The steps show the accesses; this shows where the bytes ended up. For (85, 34) it is 34 * 1920
  // + 85 * 3 = 65535, so green is at 65536, the first byte of bank 1.
  const std::size_t address = std::size_t{c.bank} * 65536 + c.offset;
  EXPECT_EQ(bios_.memory[address], 0xC3);
  EXPECT_EQ(bios_.memory[address + 1], 0xB2);
  EXPECT_EQ(bios_.memory[address + 2], 0xA1);

  // The window now shows the next bank; the read starts by going back.
  bios_.clear_events();
  std::uint8_t red = 0, green = 0, blue = 0;
  vesa_get_pixel(c.x, c.y, red, green, blue);
  if (c.offset == 0xFFFF) {
    expect_steps(steps(bios_), {{Kind::kFarCall, c.bank},
                                {Kind::kReadByte, 0xFFFF, 0xC3},
                                {Kind::kFarCall, next},
                                {Kind::kReadByte, 0x0000, 0xB2},
                                {Kind::kReadByte, 0x0001, 0xA1}});
  } else {
    expect_steps(steps(bios_), {{Kind::kFarCall, c.bank},
                                {Kind::kReadByte, 0xFFFE, 0xC3},
                                {Kind::kReadByte, 0xFFFF, 0xB2},
                                {Kind::kFarCall, next},
                                {Kind::kReadByte, 0x0000, 0xA1}});
  }
  EXPECT_EQ(red, 0xA1);
  EXPECT_EQ(green, 0xB2);
  EXPECT_EQ(blue, 0xC3);

  // A pixel in the next bank needs no further switch.
  bios_.clear_events();
  vesa_put_pixel(c.x + 1, c.y, 1, 2, 3);
  EXPECT_TRUE(bios_.switches().empty());
}

// The picture's 921600 bytes cross 14 bank boundaries. 65536 leaves 1 when divided by 3 and a row
// is a multiple of 3, so boundaries 3, 6, 9 and 12 fall between pixels and the other ten split
// one. Boundaries 1, 4, 7, 10 and 13 give offset FFFFh, and 2, 5, 8, 11 and 14 give FFFEh.
INSTANTIATE_TEST_SUITE_P(
    TheTenOfThePicture, VesaStraddlingPixelTest,
    ::testing::Values(StraddleCase{85, 34, 0, 0xFFFF}, StraddleCase{341, 136, 3, 0xFFFF},
                      StraddleCase{597, 238, 6, 0xFFFF}, StraddleCase{213, 341, 9, 0xFFFF},
                      StraddleCase{469, 443, 12, 0xFFFF}, StraddleCase{170, 68, 1, 0xFFFE},
                      StraddleCase{426, 170, 4, 0xFFFE}, StraddleCase{42, 273, 7, 0xFFFE},
                      StraddleCase{298, 375, 10, 0xFFFE}, StraddleCase{554, 477, 13, 0xFFFE}));

// A pixel that lies whole in one bank, with the bank and offset expected for it. (84, 34) starts
// at FFFCh and ends at FFFEh, one byte short of the boundary.
struct BlockCase {
  std::int32_t x, y;
  std::uint16_t bank;
  std::uint16_t offset;
};

class VesaBlockPixelTest : public VesaPixelTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(VesaBlockPixelTest, SwitchesToTheBankThenCopiesOneBlock) {
  const BlockCase& c = GetParam();
  vesa_set_bank(0x7777);  // far from every case, so that each needs a switch
  bios_.clear_events();

  vesa_put_pixel(c.x, c.y, 0x12, 0x34, 0x56);
  expect_steps(steps(bios_), {{Kind::kFarCall, c.bank}, {Kind::kWriteBlock, c.offset}});

  // The write left the window on the pixel's bank; moving it away again makes the read show its
  // own switch.
  vesa_set_bank(0x7777);
  bios_.clear_events();
  std::uint8_t red = 0, green = 0, blue = 0;
  vesa_get_pixel(c.x, c.y, red, green, blue);
  expect_steps(steps(bios_), {{Kind::kFarCall, c.bank}, {Kind::kReadBlock, c.offset}});

  const std::size_t address = std::size_t{c.bank} * 65536 + c.offset;
  // For (-1, 0) the address is 2^32 - 3, past the end of the memory, so there the steps are
  // checked and the colours are not.
  if (address + 3 <= bios_.memory.size()) {
    EXPECT_EQ(bios_.memory[address], 0x56);
    EXPECT_EQ(bios_.memory[address + 1], 0x34);
    EXPECT_EQ(bios_.memory[address + 2], 0x12);
    EXPECT_EQ(red, 0x12);
    EXPECT_EQ(green, 0x34);
    EXPECT_EQ(blue, 0x56);
  }
}

// (-1, 0) is off the screen; its address wraps modulo 2^32 to bank FFFFh, offset FFFDh.
INSTANTIATE_TEST_SUITE_P(Addresses, VesaBlockPixelTest,
                         ::testing::Values(BlockCase{0, 0, 0, 0x0000}, BlockCase{84, 34, 0, 0xFFFC},
                                           BlockCase{639, 479, 14, 0x0FFD},
                                           BlockCase{-1, 0, 0xFFFF, 0xFFFD}));

// Uses pure red and pure blue, so that a swapped order cannot pass: red must be in the third byte
// of its pixel and blue in the first.
TEST_F(VesaPixelTest, StoresBlueAtTheLowestAddress) {
  vesa_put_pixel(84, 34, 255, 0, 0);
  EXPECT_EQ(bios_.memory[65532], 0x00);
  EXPECT_EQ(bios_.memory[65533], 0x00);
  EXPECT_EQ(bios_.memory[65534], 0xFF);
  vesa_put_pixel(1, 0, 0, 0, 255);
  EXPECT_EQ(bios_.memory[3], 0xFF);
  EXPECT_EQ(bios_.memory[5], 0x00);
}

// Different formulas for the three colours, cut to a byte, make exchanged channels visible. At
// (300, 20) they give 64, 56 and 112.
std::uint8_t red_of(std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(x + y); }
std::uint8_t green_of(std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(x ^ y); }
std::uint8_t blue_of(std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(x * y); }

TEST_F(VesaPixelTest, AWholePictureInRowOrderSwitchesOncePerBankAndStraddlesTenTimes) {
  bios_.clear_events();
  for (std::int32_t y = 0; y < 480; ++y) {
    for (std::int32_t x = 0; x < 640; ++x) {
      vesa_put_pixel(x, y, red_of(x, y), green_of(x, y), blue_of(x, y));
    }
  }
  std::vector<FakeBios::Switch> switches = bios_.switches();
  // The picture covers banks 0 to 14, and vesa_init has already selected bank 0, so 14 switches
  // remain, to positions 1 to 14.
  ASSERT_EQ(switches.size(), 14u);
  for (std::size_t i = 0; i < switches.size(); ++i) EXPECT_EQ(switches[i].position, i + 1);
  int byte_writes = 0;
  int block_writes = 0;
  for (const FakeBios::Event& event : bios_.events()) {
    if (event.kind == Kind::kWriteByte) ++byte_writes;
    if (event.kind == Kind::kWriteBlock) ++block_writes;
  }
  // Ten split pixels of three bytes each; the other 307190 pixels go as one block each.
  EXPECT_EQ(byte_writes, 30);
  EXPECT_EQ(block_writes, 640 * 480 - 10);

  bios_.clear_events();
  int mismatches = 0;
  for (std::int32_t y = 0; y < 480; ++y) {
    for (std::int32_t x = 0; x < 640; ++x) {
      std::uint8_t red = 0, green = 0, blue = 0;
      vesa_get_pixel(x, y, red, green, blue);
      if (red != red_of(x, y) || green != green_of(x, y) || blue != blue_of(x, y)) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The read started where the write ended, in bank 14, and went back to bank 0 first.
  switches = bios_.switches();
  // One switch back to bank 0 and then the same 14 as for the writing.
  ASSERT_EQ(switches.size(), 15u);
  EXPECT_EQ(switches[0].position, 0);
}

// Where the BIOS offers no direct access to its window, the scan's writer makes the very calls
// of vesa_put_pixel, in the same order, and leaves the same memory.
TEST_F(VesaPixelTest, ThePixelWriterWithoutDirectAccessMakesTheCallsOfVesaPutPixel) {
  std::vector<FakeBios::Event> by_put_pixel;
  std::vector<std::uint8_t> memory_by_put_pixel;
  // The first pass records what vesa_put_pixel does, the second compares the writer with that
  // record.
  for (const bool use_writer : {false, true}) {
    // Setting the mode again brings the window back to bank 0, so that both passes start alike;
    // its own calls are cleared from the record.
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    bios_.clear_events();
    // Without this a pixel the writer left out would still hold the colour from the first pass.
    std::fill(bios_.memory.begin(), bios_.memory.end(), std::uint8_t{0});
    // Built in both passes, also where it is not used, so that the two records differ in nothing
    // but the pixel calls.
    VesaPixelWriter writer;
    for (std::int32_t y = 0; y < 480; ++y) {
      for (std::int32_t x = 0; x < 640; ++x) {
        if (use_writer) {
          writer.put_pixel(x, y, red_of(x, y), green_of(x, y), blue_of(x, y));
        } else {
          vesa_put_pixel(x, y, red_of(x, y), green_of(x, y), blue_of(x, y));
        }
      }
    }
    if (!use_writer) {
      // Copies are needed, because the second pass clears the events and overwrites the memory.
      by_put_pixel = bios_.events();
      memory_by_put_pixel = bios_.memory;
      continue;
    }
    // Compared as a truth value, so that a failure does not print the memory contents.
    EXPECT_TRUE(bios_.memory == memory_by_put_pixel);
    const std::vector<FakeBios::Event>& events = bios_.events();
    ASSERT_EQ(events.size(), by_put_pixel.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      const FakeBios::Event& got = events[i];
      const FakeBios::Event& want = by_put_pixel[i];
      // ASSERT ends the test at the first call that differs; later ones would mostly repeat the
      // same failure.
      ASSERT_TRUE(got.kind == want.kind && got.ax == want.ax && got.bx == want.bx &&
                  got.dx == want.dx && got.segment == want.segment && got.offset == want.offset &&
                  got.count == want.count && got.value == want.value)
          << "call " << i;
    }
  }
}

}  // namespace
