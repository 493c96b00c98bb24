// The heap that supplies the program's two large blocks (the log table and the
// picture-file buffer). Tests can make it refuse.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Takes a block from the heap; when it cannot be had, the program ends with run-time fault 203.
void* heap_obtain(std::size_t bytes);
void heap_return(void* block);

// Ends the program at once: "Runtime error NNN at SSSS:OOOO." and a line end on the console,
// exit code = number. Nothing is saved.
[[noreturn]] void runtime_fault(int number, std::uint16_t segment, std::uint16_t offset);

}  // namespace platform
