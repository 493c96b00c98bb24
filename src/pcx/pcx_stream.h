// The picture file's byte stream: a 61440-byte buffer between the run-length coder and the file,
// so that the file is written and read in whole blocks. A save or a load makes one for the time
// of the call; the rows coded ahead make one over a buffer of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/os/file_failure.h"
#include "platform/os/files.h"

inline constexpr std::uint16_t kPcxBufferBytes = 61440;  // F000h

// A run of one byte below C0h is stored as the byte alone; any other run as its code and value.
inline constexpr std::uint8_t kRunOfOne = 0xC1;
inline constexpr std::uint8_t kFirstCodeByte = 0xC0;

// The buffer of one save or one load, taken from the heap and given back when it goes. The
// program ends with run-time fault 203 when the heap refuses it.
class PcxHeapBuffer {
 public:
  PcxHeapBuffer();
  ~PcxHeapBuffer();
  PcxHeapBuffer(const PcxHeapBuffer&) = delete;
  PcxHeapBuffer& operator=(const PcxHeapBuffer&) = delete;

  std::uint8_t* data() const { return bytes_; }

 private:
  std::uint8_t* bytes_;
};

enum class PcxDirection { kWriting, kReading };

class PcxStream {
 public:
  // A stream through buffer[0..kPcxBufferBytes), which must outlive it. Without a file nothing
  // is written out and zeros are read.
  PcxStream(PcxDirection direction, std::uint8_t* buffer, std::unique_ptr<platform::RawFile> file);

  bool has_file() const { return file_ != nullptr; }

  // Stores a run (run_code C0h + its length of 1 to 63, run_value the byte repeated) as one
  // byte or two, writing out the buffer when it is full. Called for every run of a picture, so
  // the common case is inline and free of branches that depend on the picture: with room for
  // two bytes both are stored and the position moves past one or two of them. A byte stored
  // past the position is overwritten by the next one and never written out.
  void put_byte(std::uint8_t run_code, std::uint8_t run_value) {
    const std::uint16_t pos = pos_;
    if (pos >= kPcxBufferBytes) {
      put_byte_at_buffer_end(run_code, run_value);
      return;
    }
    const bool single = (run_code == kRunOfOne) & (run_value < kFirstCodeByte);
    std::uint8_t* const buffer = buffer_;
    buffer[pos - 1] = single ? run_value : run_code;
    buffer[pos] = run_value;
    pos_ = static_cast<std::uint16_t>(pos + 2 - single);
  }
  // Stores bytes that put_byte made earlier, exactly as if it were making them now: the buffer
  // is written out whenever it is full.
  void put_coded(const std::uint8_t* bytes, std::size_t count);
  // The bytes stored and not written out yet, from the start of the buffer.
  const std::uint8_t* held() const { return buffer_; }
  std::size_t held_bytes() const { return pos_ - 1u; }

  // Writes bytes straight to the file. The first failure is remembered and every later write is
  // skipped, so that a file with a hole in it is never taken for a whole one.
  void write_to_file(const void* data, std::size_t count);
  // The final write-out: the bytes held in the buffer.
  void write_out();
  // Syncs and closes the file (when there is one), remembering a failure of either.
  void finish_file();
  // Records a failure of the file being written, the action (such as "cannot create") with the
  // system's reason.
  void note_write_failure(const std::string& action);
  // The first failure, without a file name: the stream does not know it.
  const std::optional<platform::FileFailure>& write_failure() const { return write_failure_; }

  // The next byte of the file, refilling the buffer when it is used up. Past the end of the file
  // it hands out zeros.
  std::uint8_t get_byte();
  // Closes the file that was read.
  void close_file();

 private:
  // put_byte near the end of the buffer: stores byte by byte, writing out the buffer when full.
  void put_byte_at_buffer_end(std::uint8_t run_code, std::uint8_t run_value);

  std::uint8_t* buffer_;
  // 1-based slot in the buffer: the next byte to store (writing) or to hand out (reading).
  // Above kPcxBufferBytes: the buffer is full (writing) or used up (reading).
  std::uint16_t pos_;
  std::unique_ptr<platform::RawFile> file_;
  std::optional<platform::FileFailure> write_failure_;
};
