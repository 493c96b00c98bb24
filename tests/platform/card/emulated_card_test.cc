// The emulated video card: its VBE answers and its window onto display memory.
#include "platform/card/emulated_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace {

using namespace platform;  // the card and the VBE numbers
namespace info = platform::vbe_info_block;
namespace field = platform::mode_info_block;

constexpr std::uint16_t kWindow = platform::kCardWindowSegment;
constexpr std::uint16_t kMode = kVbeMode640x480x24;
// What the card reports of mode 112h, and of an absent window.
constexpr std::uint16_t kUnsupported = kVbeColourGraphicsMode;
// The two values differ in the support bit alone: a mode the card cannot set is still described as
// a colour graphics mode.
constexpr std::uint16_t kSupported = kVbeColourGraphicsMode | kVbeModeSupported;
constexpr std::uint8_t kAbsent = 0;

CardSettings parsed(const std::string& text) {
  CardSettings settings;
  std::string error;
  EXPECT_TRUE(platform::parse_card_settings(text, settings, error)) << text << ": " << error;
  return settings;
}

// VBE blocks store words low byte first, so bytes 80h, 07h read as 0780h, a pitch of 1920. The
// offset must leave room for the second byte.
std::uint16_t word_at(const std::array<std::uint8_t, kVbeInfoBlockBytes>& block,
                      std::size_t offset) {
  return static_cast<std::uint16_t>(block[offset] | (block[offset + 1] << 8));
}

// --- VBE services ---------------------------------------------------------------------------

class CardServicesTest : public ::testing::Test {
 protected:
  // Issues one video interrupt the way a real-mode program would and returns AX, where VBE puts
  // its status. DX is kept in last_dx_ because the window position comes back there.
  std::uint16_t call(EmulatedCard& card, std::uint16_t ax, std::uint16_t bx = 0,
                     std::uint16_t cx = 0, std::uint16_t dx = 0) {
    BiosRegisters registers;
    registers.ax = ax;
    registers.bx = bx;
    registers.cx = cx;
    registers.dx = dx;
    // Answers land in the fixture's one block, so a later information call overwrites an earlier
    // one.
    registers.es_di = block_.data();
    card.interrupt_10h(registers);
    last_dx_ = registers.dx;
    return registers.ax;
  }
  std::array<std::uint8_t, kVbeInfoBlockBytes> block_{};
  std::uint16_t last_dx_ = 0;
};

// An untouched AX is how a program finds out that no VBE is present, so the card must not even
// report failure here.
TEST_F(CardServicesTest, WithoutVbeEveryFunctionLeavesAxAsItWent) {
  EmulatedCard card(parsed("none"));
  EXPECT_EQ(call(card, kVbeReturnControllerInfo), kVbeReturnControllerInfo);
  EXPECT_EQ(call(card, kVbeReturnModeInfo, 0, kMode), kVbeReturnModeInfo);
  EXPECT_EQ(call(card, kVbeSetMode, kMode), kVbeSetMode);
  EXPECT_FALSE(card.mode_set());
}

TEST_F(CardServicesTest, ControllerInformationIsAVbe1BlockWhoseFarPointersLeadIntoTheRom) {
  // Total memory is counted in units of 64 KiB: the default 4 MiB gives 64 units, and 1024 KiB
  // gives 16.
  for (const auto& [setting, units] : {std::pair{"", 64}, std::pair{"memory=1024", 16}}) {
    SCOPED_TRACE(setting);
    EmulatedCard card(parsed(setting));
    // The filler makes bytes the card leaves alone visible; a block that was already zero would
    // let the check of the last byte pass for nothing.
    block_.fill(0xEE);
    ASSERT_EQ(call(card, kVbeReturnControllerInfo), kVbeSuccess);
    // The signature has no terminating zero, so its length has to be given; a terminator would
    // make this string one character longer and the comparison fail.
    EXPECT_EQ(std::string(block_.begin(), block_.begin() + 4),
              std::string(kVbeSignature, sizeof kVbeSignature));
    EXPECT_EQ(word_at(block_, info::kVersion), kVbeVersion1_2);
    EXPECT_EQ(word_at(block_, info::kTotalMemory), units);
    EXPECT_EQ(block_[kVbeInfoBlockBytes - 1], 0);  // the rest of the block is cleared

    std::string oem;
    // A far pointer lies in the block as offset first, then segment two bytes later. The text is
    // fetched through the card, as a program would read its ROM.
    const std::uint16_t oem_segment = word_at(block_, info::kOemString + 2);
    for (std::uint16_t at = word_at(block_, info::kOemString); card.read_byte(oem_segment, at) != 0;
         ++at) {
      oem += static_cast<char>(card.read_byte(oem_segment, at));
    }
    EXPECT_FALSE(oem.empty());
    const std::uint16_t list = word_at(block_, info::kVideoModes);
    const std::uint16_t list_segment = word_at(block_, info::kVideoModes + 2);
    const auto mode_at = [&](std::uint16_t at) {
      return card.read_byte(list_segment, at) | (card.read_byte(list_segment, at + 1) << 8);
    };
    EXPECT_EQ(mode_at(list), kMode);
    // The list holds a single mode and then the end marker, which a program scanning the list
    // needs in order to stop.
    EXPECT_EQ(mode_at(list + 2), kVbeModeListEnd);
  }
}

// One setting text with the mode information it should produce. The granularity is in KiB and the
// pitch in bytes per line, as in the block.
struct ModeInfoCase {
  const char* setting;
  std::uint16_t attributes;
  std::uint8_t win_a, win_b;
  std::uint16_t granularity;
  platform::FarPointer function;
  std::uint16_t pitch;
};

// Takes the register helper and the block from CardServicesTest and adds the parameter, so the
// plain tests and these share one way of calling the card.
class CardModeInfoTest : public CardServicesTest,
                         public ::testing::WithParamInterface<ModeInfoCase> {};

TEST_P(CardModeInfoTest, FillsEveryFieldAtItsOffset) {
  const ModeInfoCase& c = GetParam();
  EmulatedCard card(parsed(c.setting));
  block_.fill(0xEE);
  ASSERT_EQ(call(card, kVbeReturnModeInfo, 0, kMode), kVbeSuccess);
  EXPECT_EQ(word_at(block_, field::kModeAttributes), c.attributes);
  EXPECT_EQ(block_[field::kWinAAttributes], c.win_a);
  EXPECT_EQ(block_[field::kWinBAttributes], c.win_b);
  EXPECT_EQ(word_at(block_, field::kWinGranularity), c.granularity);
  EXPECT_EQ(word_at(block_, field::kWinSize), kVbeWindowKib);
  EXPECT_EQ(word_at(block_, field::kWinASegment), kWindow);
  // Both windows are reported at the same segment, even when window B is absent; the attributes
  // tell which of them can be used.
  EXPECT_EQ(word_at(block_, field::kWinBSegment), kWindow);
  EXPECT_EQ(word_at(block_, field::kWinFuncPtr), c.function.offset);
  EXPECT_EQ(word_at(block_, field::kWinFuncPtr + 2), c.function.segment);
  EXPECT_EQ(word_at(block_, field::kBytesPerScanLine), c.pitch);
  EXPECT_EQ(word_at(block_, field::kXResolution), 640);
  EXPECT_EQ(word_at(block_, field::kYResolution), 480);
  EXPECT_EQ(block_[field::kNumberOfPlanes], 1);
  EXPECT_EQ(block_[field::kBitsPerPixel], 24);
  EXPECT_EQ(block_[field::kMemoryModel], kVbeDirectColour);
  // The positions are bit offsets within a 24-bit pixel: blue at 0, green at 8, red at 16. In
  // memory a pixel is therefore the bytes blue, green, red, and no reserved bits are left over.
  const struct {
    std::size_t field;
    std::uint8_t value;
  } colour_fields[] = {
      {field::kRedMaskSize, 8},   {field::kRedFieldPosition, 16},
      {field::kGreenMaskSize, 8}, {field::kGreenFieldPosition, 8},
      {field::kBlueMaskSize, 8},  {field::kBlueFieldPosition, 0},
      {field::kRsvdMaskSize, 0},  {field::kRsvdFieldPosition, 0},
  };
  for (const auto& f : colour_fields) EXPECT_EQ(block_[f.field], f.value) << f.field;
  EXPECT_EQ(block_[kVbeInfoBlockBytes - 1], 0);
}

constexpr platform::FarPointer kDirect = platform::kCardWindowFunction;
// Value initialisation gives 0000:0000, which is how the card says that it offers no window
// function and that the interrupt must be used.
constexpr platform::FarPointer kNull{};

// The memory limit in numbers: 1 MiB is 1048576 bytes, 480 lines of 2184 bytes take 1048320, and
// of 2185 bytes 1048800. Too little memory clears the support bit but leaves the other fields
// filled in. With window=B, window A stays present as read-only.
INSTANTIATE_TEST_SUITE_P(
    Settings, CardModeInfoTest,
    ::testing::Values(ModeInfoCase{"", kSupported, kVbeWindowReadWrite, kAbsent, 64, kDirect, 1920},
                      ModeInfoCase{"window=B,granularity=4,winfunc=null,pitch=2560", kSupported,
                                   kVbeWindowReadOnly, kVbeWindowReadWrite, 4, kNull, 2560},
                      ModeInfoCase{"no112", kUnsupported, kVbeWindowReadWrite, kAbsent, 64, kDirect,
                                   1920},
                      // 480 lines of 2184 bytes just fit in 1 MiB, of 2185 bytes they do not.
                      ModeInfoCase{"memory=1024,pitch=2184", kSupported, kVbeWindowReadWrite,
                                   kAbsent, 64, kDirect, 2184},
                      ModeInfoCase{"memory=1024,pitch=2185", kUnsupported, kVbeWindowReadWrite,
                                   kAbsent, 64, kDirect, 2185}));

TEST_F(CardServicesTest, KnowsNoOtherModeThan112h) {
  EmulatedCard card(CardSettings{});
  EXPECT_EQ(call(card, kVbeReturnModeInfo, 0, 0x111), kVbeFailed);
  EXPECT_EQ(call(card, kVbeSetMode, 0x111), kVbeFailed);
  EXPECT_EQ(call(card, kVbeSetMode, kVbeModeLinear | kMode), kVbeFailed);  // no linear frame buffer
  // A refused mode set must not leave the card believing that a mode is active, since window
  // control depends on it.
  EXPECT_FALSE(card.mode_set());
}

TEST_F(CardServicesTest, SettingTheModeClearsDisplayMemoryUnlessAskedToKeepIt) {
  EmulatedCard card(CardSettings{});
  // Before any mode the window is at position 0.
  card.write_byte(kWindow, 0x0010, 0x55);
  // memory() looks at display memory directly, past the window, so it shows where a write really
  // landed.
  EXPECT_EQ(card.memory()[0x10], 0x55);

  ASSERT_EQ(call(card, kVbeSetMode, kVbeModeKeepMemory | kMode), kVbeSuccess);
  EXPECT_TRUE(card.mode_set());
  EXPECT_EQ(card.memory()[0x10], 0x55);

  ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);
  EXPECT_EQ(card.memory()[0x10], 0x00);

  // Cleared again after every later write, by byte or by block, near either end of memory.
  const std::uint8_t block[3] = {1, 2, 3};
  card.write_block(kWindow, 0x0100, block, 3);
  ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);
  EXPECT_EQ(card.memory()[0x101], 0x00);
  // With 64 KiB granularity this is the last bank: 4 MiB make 64 banks, so position 63. Its offset
  // FFFFh is the very last byte, far beyond the 921600 bytes of the picture, so clearing the
  // visible part alone would not be enough.
  call(card, kVbeWindowControl, 0, 0,
       static_cast<std::uint16_t>(card.memory_bytes() / kVbeWindowBytes - 1));
  card.write_byte(kWindow, 0xFFFF, 0x77);
  ASSERT_EQ(card.memory()[card.memory_bytes() - 1], 0x77);
  ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);
  EXPECT_EQ(card.memory()[card.memory_bytes() - 1], 0x00);
}

TEST_F(CardServicesTest, RefusesTheModeWhenSetToFailOrWhenItDoesNotFit) {
  // Three different reasons to refuse: a forced failure, a mode reported as unsupported, and too
  // little memory, as 480 lines of 1920 bytes need 921600 bytes and 512 KiB are 524288.
  for (const char* setting : {"setfail", "no112", "memory=512"}) {
    SCOPED_TRACE(setting);
    EmulatedCard card(parsed(setting));
    card.write_byte(kWindow, 0, 0x55);
    EXPECT_EQ(call(card, kVbeSetMode, kMode), kVbeFailed);
    EXPECT_FALSE(card.mode_set());
    // A failed mode set has no side effect: the byte written before it survives.
    EXPECT_EQ(card.memory()[0], 0x55);
  }
}

// --- The window -----------------------------------------------------------------------------

struct WindowCase {
  const char* setting;
  std::uint8_t window;  // the one that shows at A000h
  // Must agree with the granularity in the setting text, for example 4096 for "granularity=4".
  std::uint32_t step;   // bytes per position unit
};

class CardWindowTest : public CardServicesTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(CardWindowTest, ShowsMemoryAtPositionTimesGranularity) {
  const WindowCase& c = GetParam();
  EmulatedCard card(parsed(c.setting));
  ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);

  // The other window does not move what A000h shows (or does not exist).
  const std::uint8_t other = c.window ^ 1;
  // The other window is sent to position 9 and the shown one to 3, so mixing them up would put the
  // bytes below in the wrong place. The status is not checked, because the card refuses this call
  // where window B is absent.
  call(card, kVbeWindowControl, other, 0, 9);
  EXPECT_EQ(call(card, kVbeWindowControl, c.window, 0, 3), kVbeSuccess);
  const std::uint64_t before = card.write_count();
  card.write_byte(kWindow, 0x0010, 0xA5);
  const std::uint8_t block[3] = {1, 2, 3};
  card.write_block(kWindow, 0xFFFD, block, 3);
  // The count is in bytes, not calls: one from write_byte and three from write_block.
  EXPECT_EQ(card.write_count(), before + 4);

  // With 4 KiB granularity position 3 starts at 3000h, so offset 10h is memory address 3010h; with
  // 64 KiB it would be 30010h.
  EXPECT_EQ(card.memory()[3 * c.step + 0x10], 0xA5);
  EXPECT_EQ(card.memory()[3 * c.step + 0xFFFD], 1);
  EXPECT_EQ(card.memory()[3 * c.step + 0xFFFF], 3);
  std::uint8_t back[3] = {};
  card.read_block(kWindow, 0xFFFD, back, 3);
  EXPECT_EQ(back[1], 2);
  EXPECT_EQ(card.read_byte(kWindow, 0x0010), 0xA5);

  // 4F05h BH = 1 reports the position; the far call of the window function moves it too.
  EXPECT_EQ(call(card, kVbeWindowControl, (kVbeGetWindowPosition << 8) | c.window), kVbeSuccess);
  EXPECT_EQ(last_dx_, 3);
  BiosRegisters registers;
  registers.ax = kVbeWindowControl;
  registers.bx = c.window;
  registers.dx = 7;
  card.far_call(platform::kCardWindowFunction, registers);
  EXPECT_EQ(card.window_position(c.window), 7);
  // Switches are counted by the way they were made. The moves by interrupt above do not show in
  // this counter, so one far call gives 1.
  EXPECT_EQ(card.switches_by_far_call(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CardWindowTest,
                         ::testing::Values(WindowCase{"", 0, 65536},
                                           WindowCase{"granularity=4", 0, 4096},
                                           WindowCase{"granularity=16,window=B", 1, 16384}));

TEST_F(CardServicesTest, ServesNoWindowFunctionWhereNoneIsAdvertised) {
  // Two ways to miss: calling the usual address while the card advertises none, and calling
  // another address while it does advertise one.
  for (const char* setting : {"winfunc=null", ""}) {
    SCOPED_TRACE(setting);
    EmulatedCard card(parsed(setting));
    ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);
    BiosRegisters registers;
    registers.ax = kVbeWindowControl;
    registers.dx = 5;
    const platform::FarPointer elsewhere{0x1235, 0xC000};
    card.far_call(std::string(setting).empty() ? elsewhere : platform::kCardWindowFunction,
                  registers);
    EXPECT_EQ(card.window_position(0), 0);
    EXPECT_EQ(card.switches_by_far_call(), 0u);
  }
}

TEST_F(CardServicesTest, ANonexistentWindowOrAnUnsetModeRefusesWindowControl) {
  EmulatedCard card(CardSettings{});
  EXPECT_EQ(call(card, kVbeWindowControl, 0, 0, 2), kVbeFailed);  // no mode yet
  ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);
  EXPECT_EQ(call(card, kVbeWindowControl, 1, 0, 2), kVbeFailed);  // window B is absent
  EXPECT_EQ(card.window_position(1), 0);
  // Only switches that took effect are counted; the two refused requests leave the counter at
  // zero.
  EXPECT_EQ(card.switches_by_interrupt(), 0u);
}

TEST_F(CardServicesTest, IgnoresWritesAndReadsZeroPastTheEndOfMemoryAndOutsideTheWindow) {
  EmulatedCard card(parsed("granularity=4"));  // 4 MiB: 1024 positions of 4 KiB
  ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);
  // Position 1023 starts 4 KiB before the end of memory, so offset 0FFFh shows the last byte and
  // 1000h is already outside.
  call(card, kVbeWindowControl, 0, 0, 1023);  // the window's last 60 KiB lie past the end
  const std::uint8_t data[3] = {7, 8, 9};
  card.write_block(kWindow, 0x0FFE, data, 3);  // the first two bytes land, the third falls off
  EXPECT_EQ(card.memory()[card.memory_bytes() - 2], 7);
  EXPECT_EQ(card.memory()[card.memory_bytes() - 1], 8);
  EXPECT_EQ(card.memory()[0], 0);  // no wrap to the start
  // Prefilled so that a zero in the last place proves the card stored it, rather than leaving the
  // caller's buffer untouched.
  std::uint8_t back[3] = {0xEE, 0xEE, 0xEE};
  card.read_block(kWindow, 0x0FFE, back, 3);
  EXPECT_EQ(back[0], 7);
  EXPECT_EQ(back[1], 8);
  EXPECT_EQ(back[2], 0);

  const std::uint64_t before = card.write_count();
  call(card, kVbeWindowControl, 0, 0, 0xFFFF);
  card.write_byte(kWindow, 0xFFFF, 1);
  card.write_block(kWindow, 0x0000, data, 3);
  EXPECT_EQ(card.read_byte(kWindow, 0x1234), 0);
  card.read_block(kWindow, 0x0000, back, 3);
  // This element held 7 from the read above, so the zero shows that a block wholly outside memory
  // is still filled in.
  EXPECT_EQ(back[0], 0);
  // Back at position 0, a write that ignored the segment would land on the first byte of memory,
  // which the last check looks at.
  call(card, kVbeWindowControl, 0, 0, 0);
  card.write_byte(0xB000, 0x0000, 1);  // not the window's segment
  card.write_block(0xB000, 0x0000, data, 3);
  EXPECT_EQ(card.read_byte(0xB000, 0x0000), 0);
  // Bytes that fall outside memory or go to a foreign segment are dropped without being counted.
  EXPECT_EQ(card.write_count(), before);
  EXPECT_EQ(card.memory()[0], 0);
}

TEST_F(CardServicesTest, ABlockPastTheWindowsEndStopsThere) {
  EmulatedCard card(CardSettings{});  // 64 KiB granularity: the next bank follows the window
  ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);
  // A pixel whose last byte, or last two, would lie past the window.
  for (const std::uint16_t offset : {std::uint16_t{0xFFFE}, std::uint16_t{0xFFFF}}) {
    SCOPED_TRACE(offset);
    const std::uint8_t data[3] = {1, 2, 3};
    // From FFFEh two bytes fit, and from FFFFh only one. The rest must neither run on into the
    // next bank nor wrap round to offset 0.
    card.write_block(kWindow, offset, data, 3);
    EXPECT_EQ(card.memory()[offset], 1);
    EXPECT_EQ(card.memory()[0x10000], 0);  // offsets 10000h and up are not in the window
    EXPECT_EQ(card.memory()[0x10001], 0);
  }
  // What the next bank holds must not show through either.
  call(card, kVbeWindowControl, 0, 0, 1);
  // Position 1 puts these two bytes at memory addresses 10000h and 10001h, exactly where a read
  // running over the window's end would fetch them.
  card.write_byte(kWindow, 0x0000, 5);
  card.write_byte(kWindow, 0x0001, 6);
  call(card, kVbeWindowControl, 0, 0, 0);
  for (const std::uint16_t offset : {std::uint16_t{0xFFFE}, std::uint16_t{0xFFFF}}) {
    SCOPED_TRACE(offset);
    std::uint8_t back[3] = {0xEE, 0xEE, 0xEE};
    card.read_block(kWindow, offset, back, 3);
    EXPECT_EQ(back[0], card.memory()[offset]);
    // From FFFEh the second byte is still offset FFFFh and inside the window; from FFFFh it would
    // be 10000h and reads as zero.
    EXPECT_EQ(back[1], offset == 0xFFFE ? card.memory()[0xFFFF] : 0);
    EXPECT_EQ(back[2], 0);
  }
}

// --- Direct access to the window ------------------------------------------------------------

struct DirectWindowCase {
  const char* setting;
  std::uint8_t window;     // the one that shows at A000h
  std::uint16_t position;  // where it is put
  std::size_t first_byte;  // the memory address the window's offset 0 shows
  // Smaller than 64 KiB when memory ends inside the window: at 16 KiB granularity position 253
  // starts at 4048 KiB, which leaves 48 KiB of the 4 MiB. Zero means the window shows no memory.
  std::size_t size_bytes;  // how much of the window lies in memory
};

class CardDirectWindowTest : public CardServicesTest,
                             public ::testing::WithParamInterface<DirectWindowCase> {};

TEST_P(CardDirectWindowTest, IsTheMemoryTheWindowShowsAndCountsWhatIsWritten) {
  const DirectWindowCase& c = GetParam();
  EmulatedCard card(parsed(c.setting));
  // The settings in the table have to leave room for the mode: 1216 KiB are 1245184 bytes, and 480
  // lines of 2560 bytes take 1228800.
  ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);
  call(card, kVbeWindowControl, c.window, 0, c.position);

  EXPECT_EQ(card.direct_window(0xB000).size_bytes, 0u);  // not the window's segment
  const DirectWindow window = card.direct_window(kWindow);
  // With nothing to show the pointer is null, so the test must end before the writes below.
  if (c.size_bytes == 0) {
    EXPECT_EQ(window.bytes, nullptr);
    EXPECT_EQ(window.size_bytes, 0u);
    return;
  }
  // The pointer leads into display memory itself, not to a copy, and so belongs to the window
  // position at the time of asking.
  ASSERT_EQ(window.bytes, card.memory() + c.first_byte);
  ASSERT_EQ(window.size_bytes, c.size_bytes);
  ASSERT_EQ(window.write_count, card.direct_window(kWindow).write_count);

  // Bytes written there are those the window's reads see, and the count the view reads moves.
  const std::uint64_t before = card.write_count();
  // Writes through the pointer bypass the card and are not counted by it; whoever makes them adds
  // their number through write_count, here two for the first and the last byte.
  window.bytes[0] = 0x5A;
  window.bytes[window.size_bytes - 1] = 0xA5;
  *window.write_count += 2;
  EXPECT_EQ(card.write_count(), before + 2);
  EXPECT_EQ(card.read_byte(kWindow, 0), 0x5A);
  EXPECT_EQ(card.read_byte(kWindow, static_cast<std::uint16_t>(window.size_bytes - 1)), 0xA5);

  // Memory handed out for writing counts as written: the next mode set clears it.
  ASSERT_EQ(call(card, kVbeSetMode, kMode), kVbeSuccess);
  EXPECT_EQ(card.memory()[c.first_byte], 0);
  // Both ends are checked because the card did not see which bytes were written and has to clear
  // the whole span it handed out.
  EXPECT_EQ(card.memory()[c.first_byte + c.size_bytes - 1], 0);
}

// Test names may hold only letters, digits and underscores and must not repeat. Setting and
// position together are unique in the table: "granularity=4" at 3 becomes granularity_4At3, and an
// empty setting at 63 becomes defaultAt63.
std::string placement_name(const ::testing::TestParamInfo<DirectWindowCase>& info) {
  std::string name = std::string(*info.param.setting != '\0' ? info.param.setting : "default") +
                     "At" + std::to_string(info.param.position);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

// 4 MiB of memory: the last 64 KiB bank is position 63 at 64 KiB, 1008 at 4 KiB.
INSTANTIATE_TEST_SUITE_P(
    Placements, CardDirectWindowTest,
    ::testing::Values(DirectWindowCase{"", 0, 0, 0, 0x10000},
                      DirectWindowCase{"", 0, 63, 63 * 0x10000, 0x10000},
                      DirectWindowCase{"", 0, 64, 0, 0},  // wholly past the end
                      DirectWindowCase{"granularity=4", 0, 3, 3 * 4096, 0x10000},
                      DirectWindowCase{"granularity=4", 0, 1008, 1008 * 4096, 0x10000},
                      DirectWindowCase{"granularity=4", 0, 1023, 1023 * 4096, 4096},
                      DirectWindowCase{"granularity=16,window=B", 1, 5, 5 * 16384, 0x10000},
                      DirectWindowCase{"granularity=16,window=B", 1, 253, 253 * 16384, 3 * 16384},
                      DirectWindowCase{"memory=1216,pitch=2560", 0, 18, 18 * 0x10000, 0x10000}),
    placement_name);

}  // namespace
