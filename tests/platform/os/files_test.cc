/*
 * Runs the platform's file layer against real files and devices and compares its answers with what
 * the system itself shows. Each fixture test works in a temporary directory of its own, so no test
 * sees another's files. Contents are often prepared or checked with plain streams and chmod, so
 * that the layer is not judged by its own output. The reason for a failure is kept by the file
 * system object, not by the call that failed, and the next failure replaces it; the tests
 * therefore ask for it straight after the failing call.
 */
#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array, and the
    // resulting name is copied out before the array goes.
    char pattern[] = "/tmp/lyapunov-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + directory_).c_str()); }

  std::string path(const std::string& name) const { return directory_ + "/" + name; }
  void write_file(const std::string& name, const std::string& contents) const {
    // The temporary stream closes at the end of the statement, so the contents have reached the
    // file before the caller's next line.
    std::ofstream(path(name), std::ios::binary) << contents;
  }

  std::string directory_;
};

TEST_F(PosixFilesTest, SearchCountsEveryFileButNoDirectory) {
  platform::FileSystem& files = platform::file_system();
  write_file("plain.dta", "x");
  write_file(".hidden.dta", "x");
  write_file("locked.dta", "x");
  chmod(path("locked.dta").c_str(), 0444);
  mkdir(path("folder.dta").c_str(), 0755);

  EXPECT_TRUE(files.find_file(path("plain.dta")));
  EXPECT_TRUE(files.find_file(path(".hidden.dta")));
  EXPECT_TRUE(files.find_file(path("locked.dta")));
  EXPECT_FALSE(files.find_file(path("folder.dta")));
  EXPECT_TRUE(files.directory_exists(path("folder.dta")));
  EXPECT_FALSE(files.find_file(path("missing.dta")));
  EXPECT_FALSE(files.find_file(path("no/such/path.dta")));
}

// The answer comes from the mode bits: 0444 counts as read-only even for root, whom the system
// would let write. A missing file is not read-only.
TEST_F(PosixFilesTest, ReadOnlyMeansNoWriteBitWhoeverRunsTheProgram) {
  platform::FileSystem& files = platform::file_system();
  write_file("locked.dta", "x");
  write_file("open.dta", "x");
  chmod(path("locked.dta").c_str(), 0444);
  EXPECT_TRUE(files.is_read_only(path("locked.dta")));
  EXPECT_FALSE(files.is_read_only(path("open.dta")));
  EXPECT_FALSE(files.is_read_only(path("missing.dta")));
}

// A sync begun for a caller with other work meanwhile: its result, and the system's reason for
// a failure, as sync itself gives them (a character device cannot be synced).
TEST_F(PosixFilesTest, ASyncBegunAndWaitedForGivesTheResultOfASync) {
  platform::FileSystem& files = platform::file_system();
  auto file = files.create(path("data.bin"));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->write("saved", 5));
  file->start_sync();
  EXPECT_TRUE(file->finish_sync());
  EXPECT_TRUE(file->close());
  std::ifstream in(path("data.bin"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved");

  auto device = files.open("/dev/null", platform::OpenMode::read_write);
  ASSERT_NE(device, nullptr);
  // This failed open plants a different reason, so the comparison below can show that finish_sync
  // put its own in place.
  EXPECT_EQ(files.open(path("missing.bin"), platform::OpenMode::read), nullptr);
  const std::string earlier_reason = files.last_error();
  device->start_sync();
  EXPECT_FALSE(device->finish_sync());
  // Kept as a copy, because the sync below fails too and sets the reason again.
  const std::string reason = files.last_error();
  EXPECT_NE(reason, earlier_reason);
  EXPECT_FALSE(device->sync());
  EXPECT_EQ(reason, files.last_error());
  // A file destroyed while its sync runs waits for it.
  device->start_sync();
  device.reset();
}

TEST_F(PosixFilesTest, WrittenBytesReadBackAtAnyPosition) {
  platform::FileSystem& files = platform::file_system();
  auto created = files.create(path("data.bin"));
  ASSERT_NE(created, nullptr);
  ASSERT_TRUE(created->write("0123456789", 10));
  ASSERT_TRUE(created->sync());
  ASSERT_TRUE(created->close());

  auto opened = files.open(path("data.bin"), platform::OpenMode::read);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->seek(4));
  char buffer[16] = {};
  // From position 4 of 10 bytes only 6 are left, so the 16-byte request comes back short; the next
  // read gives 0 for the end of the file.
  EXPECT_EQ(opened->read(buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(opened->read(buffer, sizeof buffer), 0u);
}

TEST_F(PosixFilesTest, FailuresCarryTheSystemReason) {
  platform::FileSystem& files = platform::file_system();
  mkdir(path("folder").c_str(), 0755);
  EXPECT_EQ(files.open(path("folder"), platform::OpenMode::read), nullptr);
  EXPECT_EQ(files.last_error(), "Is a directory");
  EXPECT_EQ(files.open(path("missing"), platform::OpenMode::read), nullptr);
  EXPECT_EQ(files.last_error(), "No such file or directory");
  EXPECT_EQ(files.create(path("no/such/dir/file")), nullptr);
  EXPECT_FALSE(files.rename(path("missing"), path("other")));
  // The reason a file it opened gives is the file system's too.
  auto full = files.open("/dev/full", platform::OpenMode::read_write);
  ASSERT_NE(full, nullptr);
  // Opening /dev/full succeeds and writing to it fails, so the error must show at the write
  // itself, not at a later sync or close.
  EXPECT_FALSE(full->write("x", 1));
  EXPECT_EQ(files.last_error(), "No space left on device");
  write_file("locked", "x");
  chmod(path("locked").c_str(), 0444);
  // Finding a file read-only also sets the reason, although no operation was refused.
  EXPECT_TRUE(files.is_read_only(path("locked")));
  EXPECT_EQ(files.last_error(), "Permission denied");
}

TEST_F(PosixFilesTest, RenameReplacesTheTarget) {
  platform::FileSystem& files = platform::file_system();
  write_file("old", "old contents");
  write_file("new", "new contents");
  ASSERT_TRUE(files.rename(path("new"), path("old")));
  EXPECT_FALSE(files.find_file(path("new")));
  std::ifstream in(path("old"));
  std::string contents;
  std::getline(in, contents);
  EXPECT_EQ(contents, "new contents");
}

TEST(FileLayerName, KeepsTheFirst79Characters) {
  EXPECT_EQ(platform::file_layer_name("short.dta"), "short.dta");
  // Of 100 characters the first 79 stay and the last 21 are dropped.
  const std::string long_name(100, 'n');
  EXPECT_EQ(platform::file_layer_name(long_name), std::string(79, 'n'));
}

}  // namespace
