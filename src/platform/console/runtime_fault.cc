#include "platform/console/runtime_fault.h"

#include <cstdio>

#include "platform/console/console.h"
#include "platform/os/exit_codes.h"
#include "platform/os/heap.h"
#include "platform/os/program_end.h"

namespace platform {

void* heap_obtain(std::size_t bytes) {
  void* block = heap().allocate(bytes);
  if (block == nullptr) {
    // The place shown is the size asked for: the only fact of the fault worth telling.
    runtime_fault(kExitHeapOverflow, static_cast<std::uint16_t>(bytes >> 16),
                  static_cast<std::uint16_t>(bytes));
  }
  return block;
}

void runtime_fault(int number, std::uint16_t segment, std::uint16_t offset) {
  char message[64];
  std::snprintf(message, sizeof message, "Runtime error %03d at %04X:%04X.\n", number, segment,
                offset);
  console().write(message);
  end_program(number);
}

}  // namespace platform
