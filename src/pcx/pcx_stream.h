// The picture file's byte stream: a 61440-byte buffer between the run-length coder and the file,
// so that the file is written and read in whole blocks. One stream exists in the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"

inline constexpr std::uint16_t kPcxBufferBytes = 61440;  // F000h
// pcx_pos for a freshly set-up reader: above the buffer, so the first get_byte refills.
inline constexpr std::uint16_t kPcxPosRefillFirst = 61442;

// The picture file; null while none is open or when it could not be created.
extern std::unique_ptr<platform::RawFile> pcx_file;
// Taken from the heap for one save or one load only.
extern std::uint8_t* pcx_buffer;
// 1-based slot in pcx_buffer: the next byte to store (writing) or to hand out (reading).
// Above kPcxBufferBytes: the buffer is full (writing) or used up (reading).
extern std::uint16_t pcx_pos;
// The run handed to put_byte: run_code is C0h + its length (1 to 63), run_value the byte repeated.
extern std::uint8_t run_code;
extern std::uint8_t run_value;

// A run of one byte below C0h is stored as the byte alone; any other run as its code and value.
inline constexpr std::uint8_t kRunOfOne = 0xC1;
inline constexpr std::uint8_t kFirstCodeByte = 0xC0;

// put_byte near the end of the buffer: stores byte by byte, writing out the buffer when full.
void put_byte_at_buffer_end();

// Stores the run in run_code/run_value as one byte or two, writing out the buffer when it is full.
// Called for every run of a picture, so the common case is inline and free of branches that
// depend on the picture: with room for two bytes both are stored and the position moves past
// one or two of them. A byte stored past the position is overwritten by the next one and never
// written out.
inline void put_byte() {
  const std::uint8_t code = run_code;
  const std::uint8_t value = run_value;
  const std::uint16_t pos = pcx_pos;
  if (pos >= kPcxBufferBytes) {
    put_byte_at_buffer_end();
    return;
  }
  const bool single = (code == kRunOfOne) & (value < kFirstCodeByte);
  std::uint8_t* const buffer = pcx_buffer;
  buffer[pos - 1] = single ? value : code;
  buffer[pos] = value;
  pcx_pos = static_cast<std::uint16_t>(pos + 2 - single);
}
// Stores bytes that put_byte made earlier, exactly as if it were making them now: the buffer is
// written out whenever it is full.
void pcx_put_coded(const std::uint8_t* bytes, std::size_t count);

// The next byte of the picture file, refilling the buffer when it is used up. Past the end of
// the file it hands out zeros.
std::uint8_t get_byte();

// Set-up and finish pieces of pcx_save and pcx_load.
// Takes the buffer from the heap; the program ends with run-time fault 203 when it is refused.
void pcx_take_buffer();
void pcx_return_buffer();
// Writes bytes straight to pcx_file. The first failure is remembered and every later write is
// skipped, so that a file with a hole in it is never taken for a whole one.
void pcx_write_to_file(const void* data, std::size_t count);
// The final write-out: the pcx_pos - 1 bytes held in the buffer.
void pcx_write_out();
// Syncs and closes pcx_file (when one is open), remembering a failure of either.
void pcx_finish_file();
// Forgets any earlier failure; called when a new file is about to be written.
void pcx_clear_write_failure();
// Records a failure of the file being written, such as "cannot create: Permission denied".
void pcx_note_write_failure(const std::string& what);
// The first failure since pcx_clear_write_failure; empty when there was none.
const std::string& pcx_write_failure();
