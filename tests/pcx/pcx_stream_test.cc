// The byte stream: the forms put_byte chooses, the block boundaries on both sides, and what
// happens when the file will not take a block.
#include "pcx/pcx_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fake_heap.h"
#include "support/memory_file_system.h"

namespace {

// A file that keeps its bytes and logs the size of every request made to it.
class RecordingFile : public platform::RawFile {
 public:
  RecordingFile(std::string* data, std::vector<std::size_t>* requests)
      : data_(data), requests_(requests) {}

  std::size_t read(void* buffer, std::size_t count) override {
    requests_->push_back(count);
    const std::size_t got =
        position_ >= data_->size() ? 0 : std::min(count, data_->size() - position_);
    std::memcpy(buffer, data_->data() + position_, got);
    position_ += got;
    return got;
  }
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

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pcx_take_buffer();
    pcx_clear_write_failure();
    pcx_file = std::make_unique<RecordingFile>(&file_data, &requests);
    pcx_pos = 1;
  }
  void TearDown() override {
    pcx_file.reset();
    pcx_return_buffer();
  }

  std::string held() const {
    return std::string(reinterpret_cast<const char*>(pcx_buffer), pcx_pos - 1u);
  }

  testing_support::FakeHeap heap;
  std::string file_data;
  std::vector<std::size_t> requests;
};

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

struct PutByteCase {
  const char* name;
  std::uint8_t run_code;
  std::uint8_t run_value;
  std::string stored;
};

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
    pcx_pos = 1;
    run_code = c.run_code;
    run_value = c.run_value;
    put_byte();
    EXPECT_EQ(held(), c.stored);
  }
  EXPECT_TRUE(requests.empty()) << "single codes never reach the file";
}

TEST_F(StreamTest, TwoByteCodeIsSplitAcrossTheBlockBoundary) {
  std::memset(pcx_buffer, 0x11, kPcxBufferBytes);
  pcx_pos = kPcxBufferBytes;  // one slot free
  run_code = 0xC2;
  run_value = 0x07;
  put_byte();

  ASSERT_EQ(requests, std::vector<std::size_t>{kPcxBufferBytes});
  EXPECT_EQ(static_cast<std::uint8_t>(file_data.back()), 0xC2);
  EXPECT_EQ(pcx_pos, 2);
  EXPECT_EQ(pcx_buffer[0], 0x07);

  pcx_write_out();
  ASSERT_EQ(file_data.size(), kPcxBufferBytes + 1u);
  EXPECT_EQ(file_data.substr(kPcxBufferBytes - 2), bytes({0x11, 0xC2, 0x07}));
}

TEST_F(StreamTest, FullBufferIsWrittenOutOnlyWhenTheNextByteComes) {
  for (int i = 0; i < kPcxBufferBytes; ++i) {
    run_code = 0xC1;
    run_value = static_cast<std::uint8_t>(i % 0xC0);
    put_byte();
  }
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(pcx_pos, kPcxBufferBytes + 1);
}

TEST_F(StreamTest, FinalWriteOutWritesWhatIsHeldAsOneBlock) {
  struct Case {
    std::uint16_t pos;
    std::vector<std::size_t> requests;
  };
  const Case cases[] = {
      {1, {}},
      {2, {1}},
      {kPcxBufferBytes, {kPcxBufferBytes - 1u}},
      {kPcxBufferBytes + 1, {kPcxBufferBytes}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    requests.clear();
    pcx_pos = c.pos;
    pcx_write_out();
    EXPECT_EQ(requests, c.requests);
  }
}

TEST_F(StreamTest, GetByteReadsBlocksBehindTheHeaderAndZerosPastTheEnd) {
  std::string contents(128, '\x99');
  for (int i = 0; i < kPcxBufferBytes + 3; ++i) contents += static_cast<char>(i * 7 + 1);
  file_data = contents;
  pcx_file->seek(128);
  pcx_pos = kPcxPosRefillFirst;

  std::string got;
  for (int i = 0; i < kPcxBufferBytes; ++i) got += static_cast<char>(get_byte());
  EXPECT_EQ(requests, std::vector<std::size_t>{kPcxBufferBytes});
  EXPECT_EQ(got, contents.substr(128, kPcxBufferBytes));

  // The 61441st byte starts the next block, which the file fills only in part.
  std::string tail;
  for (int i = 0; i < 6; ++i) tail += static_cast<char>(get_byte());
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(tail, contents.substr(128 + kPcxBufferBytes) + std::string(3, '\0'));
}

TEST_F(StreamTest, RefillThatGetsNothingHandsOutZerosNotTheEarlierBlock) {
  file_data = std::string(128, '\0') + std::string(kPcxBufferBytes, '\x42');
  pcx_file->seek(128);
  pcx_pos = kPcxPosRefillFirst;
  for (int i = 0; i < kPcxBufferBytes; ++i) ASSERT_EQ(get_byte(), 0x42);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(get_byte(), 0x00);
}

TEST(StreamFailure, AfterAFailedWriteLaterBlocksAreSkippedAndTheFirstFailureKept) {
  testing_support::FakeHeap heap;
  testing_support::MemoryFileSystem files;
  pcx_take_buffer();
  pcx_clear_write_failure();
  pcx_file = files.create("JOB.pcx");
  files.fail_writes_from(2);

  const std::string first = "first";
  pcx_write_to_file(first.data(), first.size());
  pcx_write_to_file("lost", 4);
  files.fail_writes_from(0);  // the disk has room again: the file still must not get a hole
  pcx_write_to_file("late", 4);
  pcx_finish_file();
  pcx_return_buffer();

  EXPECT_EQ(files.contents("JOB.pcx"), "first");
  EXPECT_EQ(pcx_write_failure(), "cannot write: No space left on device");
  EXPECT_EQ(files.log().back(), "close JOB.pcx") << "a failed file is closed, not synced";
  EXPECT_EQ(heap.outstanding_blocks(), 0u);
}

TEST(StreamFailure, BufferIsTakenAndReturnedAsOne61440ByteBlock) {
  testing_support::FakeHeap heap;
  pcx_take_buffer();
  EXPECT_EQ(heap.peak_outstanding_bytes(), kPcxBufferBytes);
  pcx_return_buffer();
  EXPECT_EQ(heap.outstanding_blocks(), 0u);
  EXPECT_EQ(pcx_buffer, nullptr);
}

}  // namespace
