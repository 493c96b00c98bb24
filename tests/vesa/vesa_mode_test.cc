// Mode setup and bank switching, observed through a BIOS that records every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/fake_bios.h"
#include "vesa/vesa.h"

namespace {

using testing_support::FakeBios;

using namespace platform;  // the VBE numbers
namespace field = platform::mode_info_block;

constexpr std::uint16_t kOtherMode = 0x111;
constexpr std::uint8_t kAbsent = 0;  // window attributes

// Counts the raw events, as a check on switches(): a far call that is not a window switch would
// make the two differ.
int far_calls(const FakeBios& bios) {
  int count = 0;
  for (const FakeBios::Event& event : bios.events()) {
    if (event.kind == FakeBios::Kind::kFarCall) ++count;
  }
  return count;
}

// One way for vesa_init to end. `prepare` changes the BIOS before the call, and the remaining
// fields say what must then be observed.
struct InitCase {
  const char* name;
  std::function<void(FakeBios&)> prepare;
  // Function numbers in the order issued. A switch by far call is no interrupt, so the successful
  // case lists three calls and counts its switch separately.
  std::vector<std::uint16_t> interrupts;
  int switches;  // window switches issued, each to position 0
  bool result;
};

class VesaInitTest : public ::testing::TestWithParam<InitCase> {};

TEST_P(VesaInitTest, IssuesExactlyTheCallsOfItsOutcome) {
  const InitCase& c = GetParam();
  FakeBios bios;
  c.prepare(bios);

  EXPECT_EQ(vesa_init(kMode640x480TrueColour), c.result);

  EXPECT_EQ(bios.interrupt_functions(), c.interrupts);
  const std::vector<FakeBios::Switch> switches = bios.switches();
  // Stops here on a wrong count; for the failing cases the count is 0 and the loop below has
  // nothing to check.
  ASSERT_EQ(static_cast<int>(switches.size()), c.switches);
  for (const FakeBios::Switch& s : switches) {
    EXPECT_TRUE(s.by_far_call);
    EXPECT_EQ(s.window, 0);
    EXPECT_EQ(s.position, 0);
  }
  EXPECT_EQ(far_calls(bios), c.switches);
}

// In each failing row the list ends with the last call allowed, so going on after an error fails
// the test. The granularity is in KiB and must divide 64: at 24 bank 1 would start at unit 2.67,
// at 128 at half a unit, and neither is a position the window can take.
INSTANTIATE_TEST_SUITE_P(
    FailureTable, VesaInitTest,
    ::testing::Values(
        InitCase{"NoVbeLeavesAxAt4F00",
                 [](FakeBios& b) { b.has_vbe = false; },
                 {kVbeReturnControllerInfo},
                 0,
                 false},
        InitCase{"ControllerInfoFails",
                 [](FakeBios& b) { b.controller_status = kVbeFailed; },
                 {kVbeReturnControllerInfo},
                 0,
                 false},
        InitCase{"ModeInfoFails",
                 [](FakeBios& b) { b.mode_info_status = kVbeFailed; },
                 {kVbeReturnControllerInfo, kVbeReturnModeInfo},
                 0,
                 false},
        InitCase{"ModeNotSupported",
                 [](FakeBios& b) {
                   // Replaces the whole attribute word, so that the bit for a supported mode is
                   // not among those set.
                   b.set_mode_info_word(field::kModeAttributes, kVbeColourGraphicsMode);
                 },
                 {kVbeReturnControllerInfo, kVbeReturnModeInfo},
                 0,
                 false},
        InitCase{"SetModeFails",
                 [](FakeBios& b) { b.set_mode_status = kVbeFailed; },
                 {kVbeReturnControllerInfo, kVbeReturnModeInfo, kVbeSetMode},
                 0,
                 false},
        InitCase{"Succeeds",
                 [](FakeBios&) {},
                 {kVbeReturnControllerInfo, kVbeReturnModeInfo, kVbeSetMode},
                 1,
                 true},
        // Modes the banking cannot serve are refused before the mode is set.
        InitCase{"GranularityZero",
                 [](FakeBios& b) { b.set_mode_info_word(field::kWinGranularity, 0); },
                 {kVbeReturnControllerInfo, kVbeReturnModeInfo},
                 0,
                 false},
        InitCase{"GranularityNotDividing64K",
                 [](FakeBios& b) { b.set_mode_info_word(field::kWinGranularity, 24); },
                 {kVbeReturnControllerInfo, kVbeReturnModeInfo},
                 0,
                 false},
        InitCase{"GranularityAbove64K",
                 [](FakeBios& b) { b.set_mode_info_word(field::kWinGranularity, 128); },
                 {kVbeReturnControllerInfo, kVbeReturnModeInfo},
                 0,
                 false},
        InitCase{"WriteableWindowNotReadable",
                 [](FakeBios& b) {
                   // The readable bit is left out. Pixels are read back through the same window
                   // they are written through, so a window that can only be written does not do.
                   b.set_mode_info_byte(field::kWinAAttributes,
                                        kVbeWindowPresent | kVbeWindowWriteable);
                 },
                 {kVbeReturnControllerInfo, kVbeReturnModeInfo},
                 0,
                 false}),
    [](const ::testing::TestParamInfo<InitCase>& test_info) {
      return std::string(test_info.param.name);
    });

TEST(VesaInit, PassesTheModeAndBuffersAsTheBiosExpects) {
  FakeBios bios;
  ASSERT_TRUE(vesa_init(kOtherMode));
  const std::vector<FakeBios::Event>& events = bios.events();
  // The checks below index the first three events, so fewer must end the test here.
  ASSERT_GE(events.size(), 3u);
  // 4F00h gets a buffer not preset to ask for the longer VBE 2.0 block.
  EXPECT_TRUE(events[0].buffer_given);
  EXPECT_NE(std::string(events[0].buffer_head.begin(), events[0].buffer_head.end()),
            std::string(kVbe2Signature, sizeof kVbe2Signature));
  EXPECT_EQ(events[1].ax, kVbeReturnModeInfo);
  EXPECT_EQ(events[1].cx, kOtherMode);
  EXPECT_TRUE(events[1].buffer_given);
  // The mode goes to 4F02h unchanged: the BIOS clears display memory, the window is used.
  EXPECT_EQ(events[2].ax, kVbeSetMode);
  EXPECT_EQ(events[2].bx, kOtherMode);
}

TEST(VesaInit, AlwaysMovesTheWindowToBankZeroEvenWhenItIsThoughtToBeThere) {
  FakeBios bios;
  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  // vesa_init has left the window at bank 0, so this call issues nothing and the count stays at
  // the one switch of the mode set.
  vesa_set_bank(0);
  EXPECT_EQ(bios.switches().size(), 1u);

  // A second mode set may leave the window anywhere; the switch to 0 is issued again.
  bios.clear_events();
  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  ASSERT_EQ(bios.switches().size(), 1u);
  EXPECT_EQ(bios.switches()[0].position, 0);
}

// The attributes given to windows A and B, and the choice expected from them: the window number
// used in switches (0 for A, 1 for B) and the segment its memory is reached at.
struct WindowCase {
  std::uint8_t win_a_attributes;
  std::uint8_t win_b_attributes;
  std::uint8_t window;
  std::uint16_t segment;
};

class VesaWindowChoiceTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(VesaWindowChoiceTest, WritesReadsAndSwitchesThroughTheChosenWindow) {
  const WindowCase& c = GetParam();
  FakeBios bios;
  // The attributes must be in place before vesa_init, which asks for the mode information and
  // picks the window.
  bios.set_mode_info_byte(field::kWinAAttributes, c.win_a_attributes);
  bios.set_mode_info_byte(field::kWinBAttributes, c.win_b_attributes);
  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  ASSERT_EQ(bios.switches().size(), 1u);
  EXPECT_EQ(bios.switches()[0].window, c.window);

  bios.clear_events();
  vesa_put_pixel(0, 40, 1, 2, 3);  // address 76800: bank 1, offset 2C00h
  std::uint8_t red = 0, green = 0, blue = 0;
  vesa_get_pixel(0, 40, red, green, blue);

  // One switch serves both accesses: the write moves the window to bank 1, and the read finds it
  // there.
  ASSERT_EQ(bios.switches().size(), 1u);
  EXPECT_EQ(bios.switches()[0].window, c.window);
  EXPECT_EQ(bios.switches()[0].position, 1);
  // Write and read alike must use the chosen window's segment. The pixel's three bytes lie well
  // inside the bank, so each access is a single block.
  for (const FakeBios::Event& event : bios.events()) {
    if (event.kind == FakeBios::Kind::kWriteBlock || event.kind == FakeBios::Kind::kReadBlock) {
      EXPECT_EQ(event.segment, c.segment);
      EXPECT_EQ(event.offset, 0x2C00);
    }
  }
  EXPECT_EQ(red, 1);
  EXPECT_EQ(green, 2);
  EXPECT_EQ(blue, 3);
}

// Window A is taken when it can be both read and written, even if B can too; B is used when A is
// read-only.
INSTANTIATE_TEST_SUITE_P(
    WinAAttributes, VesaWindowChoiceTest,
    ::testing::Values(WindowCase{kVbeWindowReadWrite, kAbsent, 0, FakeBios::kSegmentA},
                      WindowCase{kVbeWindowReadWrite, kVbeWindowReadWrite, 0, FakeBios::kSegmentA},
                      WindowCase{kVbeWindowReadOnly, kVbeWindowReadWrite, 1, FakeBios::kSegmentB}));

// The window function address the mode information reports, and whether switches must go there by
// far call or, failing that, through the interrupt.
struct RoutineCase {
  platform::FarPointer win_func_ptr;
  bool by_far_call;
};

class VesaWindowFunctionTest : public ::testing::TestWithParam<RoutineCase> {};

TEST_P(VesaWindowFunctionTest, EverySwitchTakesTheSameRoute) {
  const RoutineCase& c = GetParam();
  FakeBios bios;
  bios.set_window_function(c.win_func_ptr);
  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  // No bank here equals the one before it, so each call needs a switch; with the one from
  // vesa_init that makes four.
  vesa_set_bank(3);
  vesa_set_bank(7);
  vesa_set_bank(0);

  const std::vector<FakeBios::Switch> switches = bios.switches();
  ASSERT_EQ(switches.size(), 4u);
  // The first 0 is the switch made by vesa_init. The positions equal the bank numbers because one
  // granularity unit is a whole bank here.
  const std::uint16_t positions[] = {0, 3, 7, 0};
  for (std::size_t i = 0; i < switches.size(); ++i) {
    EXPECT_EQ(switches[i].by_far_call, c.by_far_call) << "switch " << i;
    EXPECT_EQ(switches[i].position, positions[i]) << "switch " << i;
  }
  // The far calls must reach the reported address in both halves; comparing the count alone would
  // let a call to a wrong routine pass.
  for (const FakeBios::Event& event : bios.events()) {
    if (event.kind != FakeBios::Kind::kFarCall) continue;
    EXPECT_EQ(event.routine.segment, c.win_func_ptr.segment);
    EXPECT_EQ(event.routine.offset, c.win_func_ptr.offset);
  }
  const std::vector<std::uint16_t> functions = bios.interrupt_functions();
  // Counts the window control interrupts by themselves, since the list also holds the three calls
  // of the setup.
  const auto interrupt_switches = std::count(functions.begin(), functions.end(), kVbeWindowControl);
  EXPECT_EQ(interrupt_switches, c.by_far_call ? 0 : 4);
  EXPECT_EQ(far_calls(bios), c.by_far_call ? 4 : 0);
}

// The address is null only when segment and offset are both 0. The last two rows have one half at
// 0 and must still be called.
INSTANTIATE_TEST_SUITE_P(WinFuncPtr, VesaWindowFunctionTest,
                         ::testing::Values(RoutineCase{{0x0000, 0x0000}, false},
                                           RoutineCase{FakeBios::kWindowFunction, true},
                                           RoutineCase{{0x1234, 0x0000}, true},
                                           RoutineCase{{0x0000, 0xC000}, true}));

// A granularity in KiB, a bank of 64 KiB and the position expected for it: bank * 64 /
// granularity, cut to 16 bits. Bank 5 at 16 gives 320 / 16 = 20; bank FFFFh at 4 gives FFFF0h, of
// which FFF0h is left.
struct PositionCase {
  std::uint16_t granularity;
  std::uint16_t bank;
  std::uint16_t position;
};

class VesaBankPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(VesaBankPositionTest, CountsTheBankInGranularityUnitsOnce) {
  const PositionCase& c = GetParam();
  FakeBios bios;
  bios.set_mode_info_word(field::kWinGranularity, c.granularity);
  ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
  // No case uses bank 3, so the first call below is a real change of bank.
  vesa_set_bank(3);
  bios.clear_events();

  vesa_set_bank(c.bank);
  // The repeated call must issue nothing, which the count of one switch below checks.
  vesa_set_bank(c.bank);

  const std::vector<FakeBios::Switch> switches = bios.switches();
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_EQ(switches[0].position, c.position);
  EXPECT_EQ(switches[0].window, 0);
}

// Bank FFFFh needs 32 bits before the division; 400h at granularity 1 keeps only the low word.
INSTANTIATE_TEST_SUITE_P(Granularities, VesaBankPositionTest,
                         ::testing::Values(PositionCase{64, 5, 5}, PositionCase{16, 5, 20},
                                           PositionCase{4, 5, 80}, PositionCase{4, 0xFFFF, 0xFFF0},
                                           PositionCase{1, 0x0400, 0x0000}));

}  // namespace
