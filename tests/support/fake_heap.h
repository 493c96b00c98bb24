// A heap for tests that can refuse blocks and remembers what is outstanding.
#pragma once

#include <cstddef>
#include <map>

#include "platform/os/heap.h"

namespace testing_support {

// Blocks come from operator new and are kept in a map from address to size until released.
class FakeHeap : public platform::Heap {
 public:
  FakeHeap() { platform::set_heap(this); }
  ~FakeHeap() override { platform::set_heap(nullptr); }

  // Blocks of exactly this size are refused (0: none).
  void refuse_blocks_of(std::size_t bytes) { refused_bytes_ = bytes; }

  void* allocate(std::size_t bytes) override {
    ++allocations_;
    // A refused request has already been counted in allocations_, but leaves the outstanding
    // blocks and the peak alone.
    if (refused_bytes_ != 0 && bytes == refused_bytes_) return nullptr;
    void* block = ::operator new(bytes);
    outstanding_[block] = bytes;
    std::size_t total = 0;
    // The peak is the largest total held at once: allocate 100 and 50, release the 100, allocate
    // 30, and 80 is outstanding while the peak stays 150.
    for (const auto& [ignored, size] : outstanding_) total += size;
    if (total > peak_outstanding_bytes_) peak_outstanding_bytes_ = total;
    return block;
  }
  void release(void* block) override {
    // A null block is harmless: erase finds no entry and operator delete ignores it.
    outstanding_.erase(block);
    ::operator delete(block);
  }

  int allocations() const { return allocations_; }
  std::size_t outstanding_blocks() const { return outstanding_.size(); }
  std::size_t peak_outstanding_bytes() const { return peak_outstanding_bytes_; }

 private:
  std::size_t refused_bytes_ = 0;
  int allocations_ = 0;
  std::map<void*, std::size_t> outstanding_;
  std::size_t peak_outstanding_bytes_ = 0;
};

}  // namespace testing_support
