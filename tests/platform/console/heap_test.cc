/*
 * Checks how blocks are obtained and returned, and how the program ends on a refused block, a
 * runtime fault or an ordinary end. The fake heap stands in while it is in scope. Cases that end
 * the process run as death tests, which look at the exit code and stderr of a child.
 */
#include "platform/os/heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/console/runtime_fault.h"
#include "platform/os/program_end.h"
#include "support/fake_heap.h"

namespace {

TEST(Heap, SuppliesAndTakesBackBlocks) {
  testing_support::FakeHeap fake;
  void* block = platform::heap_obtain(64004);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(fake.outstanding_blocks(), 1u);
  platform::heap_return(block);
  EXPECT_EQ(fake.outstanding_blocks(), 0u);
}

// The fake is made inside the tested statement, so the refusal exists only in the child.
TEST(HeapDeathTest, RefusedBlockIsRuntimeError203) {
  EXPECT_EXIT(
      {
        testing_support::FakeHeap fake;
        fake.refuse_blocks_of(61440);
        platform::heap_obtain(61440);
      },
      ::testing::ExitedWithCode(203), "");
}

TEST(HeapDeathTest, FaultMessageNamesNumberAndPlace) {
  // The message goes to the console, which is standard output; the death test sees stderr only,
  // so the child copies its output there first.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        platform::runtime_fault(203, 0x0000, 0xF000);
      },
      ::testing::ExitedWithCode(203), "Runtime error 203 at 0000:F000\\.");
}

// The hooks are run by hand and then the program is ended. The anchored pattern allows each line
// just once, so a second run by end_program would fail.
TEST(ProgramEndDeathTest, HooksRunOnceInReverseOrderBeforeTheExit) {
  EXPECT_EXIT(
      {
        platform::at_program_end([] { std::fputs("first hook\n", stderr); });
        platform::at_program_end([] { std::fputs("second hook\n", stderr); });
        platform::run_program_end_hooks();
        platform::end_program(7);
      },
      ::testing::ExitedWithCode(7), "^second hook\nfirst hook\n$");
}

}  // namespace
