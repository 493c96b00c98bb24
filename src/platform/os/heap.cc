#include "platform/os/heap.h"

#include <cstdlib>

namespace platform {
namespace {

class SystemHeap : public Heap {
 public:
  void* allocate(std::size_t bytes) override { return std::malloc(bytes); }
  void release(void* block) override { std::free(block); }
};

// The process has one heap; a test or a fault-injecting build puts its own in place for all.
Heap* replacement_heap = nullptr;

}  // namespace

Heap& heap() {
  static SystemHeap system_heap;
  return replacement_heap ? *replacement_heap : system_heap;
}

void set_heap(Heap* replacement) { replacement_heap = replacement; }

void heap_return(void* block) { heap().release(block); }

}  // namespace platform
