// The run-time fault: its message on the console and the end of the program, and the heap's
// large blocks, whose refusal is one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Takes a block from the heap; when it cannot be had, the program ends with run-time fault 203.
// The block goes back with heap_return (heap.h).
void* heap_obtain(std::size_t bytes);

// Ends the program at once: "Runtime error NNN at SSSS:OOOO." and a line end on the console,
// exit code = number. Nothing is saved.
[[noreturn]] void runtime_fault(int number, std::uint16_t segment, std::uint16_t offset);

}  // namespace platform
