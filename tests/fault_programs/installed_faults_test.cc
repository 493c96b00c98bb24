/*
 * Compares the addresses the platform hands out before, during and after the life of an
 * InstalledFaults object, to see which of the two services was replaced.
 */
#include "fault_programs/installed_faults.h"

#include <gtest/gtest.h>

namespace fault_injection {
namespace {

TEST(InstalledFaults, ReplaceOnlyWhatTheSettingsAskForAndPutTheRealOnesBack) {
  platform::FileSystem* const real_files = &platform::file_system();
  platform::Heap* const real_heap = &platform::heap();
  {
    const InstalledFaults none{FaultSettings{}};
    EXPECT_EQ(&platform::file_system(), real_files);
    EXPECT_EQ(&platform::heap(), real_heap);
  }
  // Either file fault alone must bring in the file system. The kill count of 0 also checks that a
  // set zero counts as a setting.
  for (const auto& [what, settings] :
       {std::pair{"failing writes", FaultSettings{4, std::nullopt, std::nullopt}},
        std::pair{"a kill after a rename", FaultSettings{std::nullopt, 0, std::nullopt}}}) {
    SCOPED_TRACE(what);
    {
      const InstalledFaults faults(settings);
      EXPECT_NE(&platform::file_system(), real_files);
      EXPECT_EQ(&platform::heap(), real_heap);
    }
    EXPECT_EQ(&platform::file_system(), real_files);
  }
  {
    const InstalledFaults faults(FaultSettings{std::nullopt, std::nullopt, 1000});
    EXPECT_EQ(&platform::file_system(), real_files);
    // The cap is inclusive: 1001 bytes are refused, 1000 are supplied.
    EXPECT_EQ(platform::heap().allocate(1001), nullptr);
    void* block = platform::heap().allocate(1000);
    EXPECT_NE(block, nullptr);
    // Released inside the scope, while the heap that supplied the block is still installed.
    platform::heap().release(block);
  }
  EXPECT_EQ(&platform::heap(), real_heap);
}

}  // namespace
}  // namespace fault_injection
