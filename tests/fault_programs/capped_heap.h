// A heap that passes blocks up to a size on from another heap and refuses larger ones, so that
// the program's out-of-memory path can be seen from outside.
#pragma once

#include <cstddef>

#include "platform/os/heap.h"

namespace fault_injection {

class CappedHeap : public platform::Heap {
 public:
  CappedHeap(platform::Heap& inner, std::size_t largest_block_bytes)
      : inner_(inner), largest_block_bytes_(largest_block_bytes) {}

  void* allocate(std::size_t bytes) override {
    return bytes > largest_block_bytes_ ? nullptr : inner_.allocate(bytes);
  }
  void release(void* block) override { inner_.release(block); }

 private:
  platform::Heap& inner_;
  std::size_t largest_block_bytes_;
};

}  // namespace fault_injection
