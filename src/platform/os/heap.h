// The heap that supplies the program's two large blocks (the log table and the
// picture-file buffer). Tests can make it refuse.
#pragma once

#include <cstddef>

namespace platform {

class Heap {
 public:
  virtual ~Heap() = default;
  // nullptr when the block cannot be supplied.
  virtual void* allocate(std::size_t bytes) = 0;
  virtual void release(void* block) = 0;
};

Heap& heap();
void set_heap(Heap* replacement);

// Gives back a block taken with heap_obtain (runtime_fault.h).
void heap_return(void* block);

}  // namespace platform
