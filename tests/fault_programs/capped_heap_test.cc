/*
 * Checks at its boundary that a heap capped at 64000 bytes grants a block of that size, refuses
 * one byte more by itself, and hands releases on until no block is outstanding behind it.
 */
#include "fault_programs/capped_heap.h"

#include <gtest/gtest.h>

#include "support/fake_heap.h"

namespace fault_injection {
namespace {

TEST(CappedHeap, PassesBlocksUpToTheLimitOnAndRefusesLargerOnesItself) {
  testing_support::FakeHeap inner;
  CappedHeap heap(inner, 64000);
  void* largest = heap.allocate(64000);
  EXPECT_NE(largest, nullptr);
  void* small = heap.allocate(1);
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(heap.allocate(64001), nullptr);
  EXPECT_EQ(heap.allocate(64004), nullptr);
  EXPECT_EQ(inner.allocations(), 2) << "a refused block is never asked of the heap behind";
  heap.release(largest);
  heap.release(small);
  EXPECT_EQ(inner.outstanding_blocks(), 0u);
}

}  // namespace
}  // namespace fault_injection
