/*
 * Passes requests for memory to malloc and free, or to a replacement heap while one is set, and
 * turns a refused request into a run-time fault that ends the program.
 */
#include "platform/heap.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/exit_codes.h"
#include "platform/program_end.h"

namespace platform {
namespace {

class SystemHeap : public Heap {
 public:
  void* allocate(std::size_t bytes) override { return std::malloc(bytes); }
  void release(void* block) override { std::free(block); }
};

Heap* replacement_heap = nullptr;

}  // namespace

Heap& heap() {
  static SystemHeap system_heap;
  return replacement_heap ? *replacement_heap : system_heap;
}

void set_heap(Heap* replacement) { replacement_heap = replacement; }

void* heap_obtain(std::size_t bytes) {
  void* block = heap().allocate(bytes);
  // A refused request for 70000 bytes (11170h) is shown as 0001:1170, high word first.
  if (block == nullptr) {
    // The place shown is the size asked for: the only fact of the fault worth telling.
    runtime_fault(kExitHeapOverflow, static_cast<std::uint16_t>(bytes >> 16),
                  static_cast<std::uint16_t>(bytes));
  }
  return block;
}

// The block goes to the heap in use now, so the heap must not be switched between obtaining a
// block and returning it.
void heap_return(void* block) { heap().release(block); }

void runtime_fault(int number, std::uint16_t segment, std::uint16_t offset) {
  char message[64];
  std::snprintf(message, sizeof message, "Runtime error %03d at %04X:%04X.\n", number, segment,
                offset);
  console().write(message);
  end_program(number);
}

}  // namespace platform
