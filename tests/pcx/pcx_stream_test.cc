// The byte stream: the forms put_byte chooses, the block boundaries on both sides, and what
// happens when the file will not take a block.
#include "pcx/pcx_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/failure_text.h"
#include "support/fake_heap.h"
#include "support/memory_file_system.h"

namespace {

// A file that keeps its bytes and logs the size of every request made to it.
class RecordingFile : public platform::RawFile {
 public:
  // Both pointers are borrowed. The stream owns and destroys the file, while the bytes and the
  // request sizes stay with the test, which can look at them afterwards.
  RecordingFile(std::string* data, std::vector<std::size_t>* requests)
      : data_(data), requests_(requests) {}

  std::size_t read(void* buffer, std::size_t count) override {
    // Logs the size asked for, not the size delivered, so a short block at the end of the data
    // still shows as a full request.
    requests_->push_back(count);
    // The position is compared first because the sizes are unsigned: behind the end, the
    // subtraction would wrap to a huge count.
    const std::size_t got =
        position_ >= data_->size() ? 0 : std::min(count, data_->size() - position_);
    std::memcpy(buffer, data_->data() + position_, got);
    position_ += got;
    return got;
  }
  // Appends wherever position_ stands; seek affects reading alone.
  bool write(const void* bytes, std::size_t count) override {
    requests_->push_back(count);
    data_->append(static_cast<const char*>(bytes), count);
    return true;
  }
  bool seek(std::uint64_t position) override {
    position_ = position;
    return true;
  }
  bool sync() override { return true; }
  bool close() override { return true; }

 private:
  std::string* data_;
  std::vector<std::size_t>* requests_;
  std::size_t position_ = 0;
};

// The streams made here share the one buffer, so a test must use them one after another, not side
// by side.
class StreamTest : public ::testing::Test {
 protected:
  std::unique_ptr<RecordingFile> recording_file() {
    return std::make_unique<RecordingFile>(&file_data, &requests);
  }
  // A stream into file_data, as a save makes one.
  PcxStream writer() { return PcxStream(PcxDirection::kWriting, buffer.data(), recording_file()); }
  // A stream out of file_data behind the header, as a load makes one.
  PcxStream reader() {
    auto file = recording_file();
    // Seeking is not logged, so requests holds nothing but the block reads of the stream.
    file->seek(128);
    return PcxStream(PcxDirection::kReading, buffer.data(), std::move(file));
  }

  // The bytes the stream has in its buffer and has not yet handed to the file.
  static std::string held(const PcxStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.held()), stream.held_bytes());
  }

  // Stands before buffer because members are built in order and destroyed in reverse: the block is
  // taken from this heap and returned while the heap still exists.
  testing_support::FakeHeap heap;
  const PcxHeapBuffer buffer;
  std::string file_data;
  std::vector<std::size_t> requests;
};

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

// run_code is C0h plus the length of the run, so C2h stands for two bytes and FFh for 63.
struct PutByteCase {
  const char* name;
  std::uint8_t run_code;
  std::uint8_t run_value;
  std::string stored;
};

// A single byte is stored only when the length is one and the value is below C0h. A lone C0h or
// above needs C1h in front, or it could be taken for a run code.
TEST_F(StreamTest, PutByteChoosesOneByteOnlyForALoneByteBelowC0) {
  const PutByteCase cases[] = {
      {"lone 00h", 0xC1, 0x00, bytes({0x00})},
      {"lone 7Fh", 0xC1, 0x7F, bytes({0x7F})},
      {"lone BFh", 0xC1, 0xBF, bytes({0xBF})},
      {"lone C0h", 0xC1, 0xC0, bytes({0xC1, 0xC0})},
      {"lone FFh", 0xC1, 0xFF, bytes({0xC1, 0xFF})},
      {"run of two 00h", 0xC2, 0x00, bytes({0xC2, 0x00})},
      {"run of 63 05h", 0xFF, 0x05, bytes({0xFF, 0x05})},
      {"run of 63 C5h", 0xFF, 0xC5, bytes({0xFF, 0xC5})},
  };
  for (const PutByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new stream starts with nothing held, so held shows the code of this case alone.
    PcxStream stream = writer();
    stream.put_byte(c.run_code, c.run_value);
    EXPECT_EQ(held(stream), c.stored);
  }
  EXPECT_TRUE(requests.empty()) << "single codes never reach the file";
}

TEST_F(StreamTest, TwoByteCodeIsSplitAcrossTheBlockBoundary) {
  PcxStream stream = writer();
  // Each lone 11h takes one byte, so the loop leaves exactly one slot. C2h fills it, and 07h
  // forces the full block out and becomes the first byte of the next.
  for (int i = 0; i < kPcxBufferBytes - 1; ++i) stream.put_byte(kRunOfOne, 0x11);
  ASSERT_EQ(stream.held_bytes(), kPcxBufferBytes - 1u);  // one slot free
  stream.put_byte(0xC2, 0x07);

  ASSERT_EQ(requests, std::vector<std::size_t>{kPcxBufferBytes});
  EXPECT_EQ(static_cast<std::uint8_t>(file_data.back()), 0xC2);
  EXPECT_EQ(held(stream), bytes({0x07}));

  stream.write_out();
  // The last write adds the single byte 07h, which makes 61441 bytes. The two halves of the code
  // meet again in the file, with nothing between them.
  ASSERT_EQ(file_data.size(), kPcxBufferBytes + 1u);
  EXPECT_EQ(file_data.substr(kPcxBufferBytes - 2), bytes({0x11, 0xC2, 0x07}));
}

TEST_F(StreamTest, FullBufferIsWrittenOutOnlyWhenTheNextByteComes) {
  PcxStream stream = writer();
  for (int i = 0; i < kPcxBufferBytes; ++i) {
    // Values below C0h take one byte each, so 61440 calls fill the buffer to the last slot without
    // going over.
    stream.put_byte(kRunOfOne, static_cast<std::uint8_t>(i % 0xC0));
  }
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(stream.held_bytes(), kPcxBufferBytes);
}

// With nothing held, no request is made at all, not even one of zero bytes. A full buffer goes out
// as one block.
TEST_F(StreamTest, FinalWriteOutWritesWhatIsHeldAsOneBlock) {
  struct Case {
    std::size_t held_bytes;
    std::vector<std::size_t> requests;
  };
  const Case cases[] = {
      {0, {}},
      {1, {1}},
      {kPcxBufferBytes - 1u, {kPcxBufferBytes - 1u}},
      {kPcxBufferBytes, {kPcxBufferBytes}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held_bytes);
    PcxStream stream = writer();
    const std::vector<std::uint8_t> coded(c.held_bytes, 0x22);
    stream.put_coded(coded.data(), coded.size());
    // Drops what earlier rounds left behind, so that only the request made by write_out is
    // compared.
    requests.clear();
    file_data.clear();
    stream.write_out();
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(file_data, std::string(c.held_bytes, '\x22'));
  }
}

TEST_F(StreamTest, GetByteReadsBlocksBehindTheHeaderAndZerosPastTheEnd) {
  std::string contents(128, '\x99');
  // The pattern repeats every 256 bytes and 61440 is a multiple of 256, so the three bytes of the
  // second block are 01h, 08h and 0Fh. The header is filled with 99h so that reading it by mistake
  // would show.
  for (int i = 0; i < kPcxBufferBytes + 3; ++i) contents += static_cast<char>(i * 7 + 1);
  file_data = contents;
  PcxStream stream = reader();

  std::string got;
  for (int i = 0; i < kPcxBufferBytes; ++i) got += static_cast<char>(stream.get_byte());
  EXPECT_EQ(requests, std::vector<std::size_t>{kPcxBufferBytes});
  EXPECT_EQ(got, contents.substr(128, kPcxBufferBytes));

  // The 61441st byte starts the next block, which the file fills only in part.
  std::string tail;
  for (int i = 0; i < 6; ++i) tail += static_cast<char>(stream.get_byte());
  // The three zeros after 01h, 08h and 0Fh are handed out without a third request to the file.
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(tail, contents.substr(128 + kPcxBufferBytes) + std::string(3, '\0'));
}

// The file ends exactly at a block boundary, so the second read gets no bytes. If the buffer were
// then used as it stands, 42h would come out again.
TEST_F(StreamTest, RefillThatGetsNothingHandsOutZerosNotTheEarlierBlock) {
  file_data = std::string(128, '\0') + std::string(kPcxBufferBytes, '\x42');
  PcxStream stream = reader();
  for (int i = 0; i < kPcxBufferBytes; ++i) ASSERT_EQ(stream.get_byte(), 0x42);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(stream.get_byte(), 0x00);
}

TEST(StreamFailure, AfterAFailedWriteLaterBlocksAreSkippedAndTheFirstFailureKept) {
  testing_support::FakeHeap heap;
  testing_support::MemoryFileSystem files;
  {
    const PcxHeapBuffer buffer;
    PcxStream stream(PcxDirection::kWriting, buffer.data(), files.create("JOB.pcx"));
    // Counts from one: the write of "first" succeeds and the write of "lost" is the first to fail.
    files.fail_writes_from(2);

    const std::string first = "first";
    stream.write_to_file(first.data(), first.size());
    stream.write_to_file("lost", 4);
    files.fail_writes_from(0);  // the disk has room again: the file still must not get a hole
    stream.write_to_file("late", 4);
    stream.finish_file();
    EXPECT_EQ(testing_support::failure_text(stream.write_failure()),
              "cannot write: No space left on device");
  }

  // Had "late" been written once there was room, the file would read "firstlate", with "lost"
  // missing in the middle.
  EXPECT_EQ(files.contents("JOB.pcx"), "first");
  EXPECT_EQ(files.log().back(), "close JOB.pcx") << "a failed file is closed, not synced";
  EXPECT_EQ(heap.outstanding_blocks(), 0u);
}

TEST(StreamFailure, BufferIsTakenAndReturnedAsOne61440ByteBlock) {
  testing_support::FakeHeap heap;
  {
    const PcxHeapBuffer buffer;
    EXPECT_EQ(heap.outstanding_blocks(), 1u);
    // The peak equals the buffer size exactly, so nothing else was taken from the heap beside it.
    EXPECT_EQ(heap.peak_outstanding_bytes(), kPcxBufferBytes);
  }
  EXPECT_EQ(heap.outstanding_blocks(), 0u);
}

}  // namespace
