#include "pcx/pcx_stream.h"

#include <cstring>

#include "platform/heap.h"

std::unique_ptr<platform::RawFile> pcx_file;
std::uint8_t* pcx_buffer = nullptr;
std::uint16_t pcx_pos = 1;
std::uint8_t run_code = 0;
std::uint8_t run_value = 0;

namespace {

std::string write_failure;

void store(std::uint8_t byte) { pcx_put_coded(&byte, 1); }

}  // namespace

void put_byte_at_buffer_end() {
  if (run_code == kRunOfOne && run_value < kFirstCodeByte) {
    store(run_value);
    return;
  }
  store(run_code);
  store(run_value);
}

void pcx_put_coded(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (pcx_pos > kPcxBufferBytes) {
      pcx_write_to_file(pcx_buffer, kPcxBufferBytes);
      pcx_pos = 1;
    }
    const std::size_t room = kPcxBufferBytes + 1u - pcx_pos;
    const std::size_t here = count < room ? count : room;
    std::memcpy(pcx_buffer + pcx_pos - 1, bytes, here);
    pcx_pos = static_cast<std::uint16_t>(pcx_pos + here);
    bytes += here;
    count -= here;
  }
}

std::uint8_t get_byte() {
  if (pcx_pos > kPcxBufferBytes) {
    const std::size_t got = pcx_file ? pcx_file->read(pcx_buffer, kPcxBufferBytes) : 0;
    // Past the end of the file the buffer would still hold an earlier block, or memory never
    // filled at all; zeros paint a cut-short picture black instead.
    std::memset(pcx_buffer + got, 0, kPcxBufferBytes - got);
    pcx_pos = 1;
  }
  return pcx_buffer[pcx_pos++ - 1];
}

void pcx_take_buffer() {
  pcx_buffer = static_cast<std::uint8_t*>(platform::heap_obtain(kPcxBufferBytes));
}

void pcx_return_buffer() {
  platform::heap_return(pcx_buffer);
  pcx_buffer = nullptr;
}

void pcx_write_to_file(const void* data, std::size_t count) {
  if (!pcx_file || !write_failure.empty()) return;
  if (!pcx_file->write(data, count)) pcx_note_write_failure("cannot write");
}

void pcx_write_out() {
  if (pcx_pos > 1) pcx_write_to_file(pcx_buffer, pcx_pos - 1u);
}

void pcx_finish_file() {
  if (!pcx_file) return;
  // Only synced data counts as saved: the caller replaces the job's old picture with this file.
  if (write_failure.empty() && !pcx_file->sync()) pcx_note_write_failure("cannot write");
  if (!pcx_file->close()) pcx_note_write_failure("cannot close");
  pcx_file.reset();
}

void pcx_clear_write_failure() { write_failure.clear(); }

void pcx_note_write_failure(const std::string& what) {
  if (write_failure.empty()) write_failure = what + ": " + platform::file_system().last_error();
}

const std::string& pcx_write_failure() { return write_failure; }
