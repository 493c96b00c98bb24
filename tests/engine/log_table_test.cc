#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace {

using engine_test::bits_of;
using engine_test::filled_log_table;
using engine_test::float_of;

struct TableRow {
  std::size_t index;
  std::uint32_t accumulator_bits;
  std::uint32_t entry_bits;
};

// Known rows: the accumulator value each entry belongs to, and the entry itself.
constexpr TableRow kKnownRows[] = {
    {0, 0x3983126F, 0xC104B46D},     {1, 0x3A03126F, 0xC0F33A98},    {2000, 0x3F0010FF, 0xBF31501C},
    {3999, 0x3F7FFE3D, 0xB7E180C7},  {4000, 0x3F800750, 0x3969F951}, {8000, 0x40000278, 0x3F317708},
    {16000, 0x408007DA, 0x3FB179F2},
};

TEST(LogTable, StepAndScale) {
  EXPECT_EQ(bits_of(log_step), 0x3983126Fu);
  EXPECT_EQ(log_scale, 4000.0f);
  EXPECT_EQ(sizeof(LogTable), 64004u);
}

TEST(LogTable, KnownRowsHoldTheLogarithmOfTheDriftedAccumulator) {
  const LogTable& table = filled_log_table();
  for (const TableRow& row : kKnownRows) {
    SCOPED_TRACE(row.index);
    const float entry = table.entry[row.index];
    EXPECT_EQ(bits_of(entry), row.entry_bits);
    // The entry is the logarithm of the accumulator value listed for it...
    const float accumulator = float_of(row.accumulator_bits);
    EXPECT_EQ(bits_of(static_cast<float>(std::log(static_cast<long double>(accumulator)))),
              bits_of(entry));
    // ...which is not (i + 1) * 0.00025 once the single-precision sum has drifted.
    if (row.index >= 2000) {
      const long double exact_argument = (row.index + 1) * 0.00025L;
      EXPECT_NE(bits_of(static_cast<float>(std::log(exact_argument))), bits_of(entry));
    }
  }
}

TEST(LogTable, EntriesRiseWithTheIndexAcrossTheWholeTable) {
  const LogTable& table = filled_log_table();
  for (std::size_t i = 1; i < kLogTableEntries; ++i) {
    ASSERT_LT(table.entry[i - 1], table.entry[i]) << "at " << i;
  }
}

// Every entry against the extended-precision logarithm of its accumulator, summed here the plain
// way: the table takes most entries from a double logarithm and must still hold these bits.
TEST(LogTable, EveryEntryIsTheExtendedLogarithmRoundedToSingle) {
  const LogTable& table = filled_log_table();
  const float step = static_cast<float>(0.00025L);
  float acc = step;
  for (std::size_t i = 0; i < kLogTableEntries; ++i) {
    const float expected = static_cast<float>(std::log(static_cast<long double>(acc)));
    ASSERT_EQ(bits_of(table.entry[i]), bits_of(expected)) << "at " << i;
    acc = static_cast<float>(static_cast<long double>(acc) + static_cast<long double>(step));
  }
}

TEST(LogTable, RebuildingGivesTheSameTable) {
  LogTable fresh;
  for (float& e : fresh.entry) e = NAN;
  build_log_table(fresh);
  const LogTable& table = filled_log_table();
  for (std::size_t i = 0; i < kLogTableEntries; ++i) {
    ASSERT_EQ(bits_of(fresh.entry[i]), bits_of(table.entry[i])) << "at " << i;
  }
}

}  // namespace
