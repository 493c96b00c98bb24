#include "pcx/pcx_stream.h"

#include <cstring>

#include "platform/console/runtime_fault.h"
#include "platform/os/heap.h"

namespace {

// The position of a fresh reader: above the buffer, so the first get_byte refills.
constexpr std::uint16_t kPosRefillFirst = kPcxBufferBytes + 2;

}  // namespace

PcxHeapBuffer::PcxHeapBuffer()
    : bytes_(static_cast<std::uint8_t*>(platform::heap_obtain(kPcxBufferBytes))) {}

PcxHeapBuffer::~PcxHeapBuffer() { platform::heap_return(bytes_); }

PcxStream::PcxStream(PcxDirection direction, std::uint8_t* buffer,
                     std::unique_ptr<platform::RawFile> file)
    : buffer_(buffer),
      pos_(direction == PcxDirection::kReading ? kPosRefillFirst : 1),
      file_(std::move(file)) {}

void PcxStream::put_byte_at_buffer_end(std::uint8_t run_code, std::uint8_t run_value) {
  if (run_code == kRunOfOne && run_value < kFirstCodeByte) {
    put_coded(&run_value, 1);
    return;
  }
  put_coded(&run_code, 1);
  put_coded(&run_value, 1);
}

void PcxStream::put_coded(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (pos_ > kPcxBufferBytes) {
      write_to_file(buffer_, kPcxBufferBytes);
      pos_ = 1;
    }
    const std::size_t room = kPcxBufferBytes + 1u - pos_;
    const std::size_t here = count < room ? count : room;
    std::memcpy(buffer_ + pos_ - 1, bytes, here);
    pos_ = static_cast<std::uint16_t>(pos_ + here);
    bytes += here;
    count -= here;
  }
}

std::uint8_t PcxStream::get_byte() {
  if (pos_ > kPcxBufferBytes) {
    const std::size_t got = file_ ? file_->read(buffer_, kPcxBufferBytes) : 0;
    // Past the end of the file the buffer would still hold an earlier block, or memory never
    // filled at all; zeros paint a cut-short picture black instead.
    std::memset(buffer_ + got, 0, kPcxBufferBytes - got);
    pos_ = 1;
  }
  return buffer_[pos_++ - 1];
}

void PcxStream::write_to_file(const void* data, std::size_t count) {
  if (!file_ || write_failure_) return;
  if (!file_->write(data, count)) note_write_failure("cannot write");
}

void PcxStream::write_out() {
  if (pos_ > 1) write_to_file(buffer_, pos_ - 1u);
}

void PcxStream::finish_file() {
  if (!file_) return;
  // Only synced data counts as saved: the caller replaces the job's old picture with this file.
  if (!write_failure_ && !file_->sync()) note_write_failure("cannot write");
  if (!file_->close()) note_write_failure("cannot close");
  file_.reset();
}

void PcxStream::note_write_failure(const std::string& action) {
  if (!write_failure_) write_failure_ = platform::failure_of_latest_operation("", action);
}

void PcxStream::close_file() {
  if (!file_) return;
  file_->close();
  file_.reset();
}
