/*
 * Drives the fault-injecting file system over a disk held in memory, so that each test can compare
 * what the caller was told with what the disk really received. The write tests look at the shared
 * count and at whose error message is given. The rename tests replace the power cut with a
 * callback that records the moment and returns, which lets the test go on; only the death test
 * uses the real signal, in a process of its own.
 */
#include "fault_programs/fault_injecting_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/memory_file_system.h"

namespace fault_injection {
namespace {

using testing_support::MemoryFileSystem;

bool write_text(platform::RawFile& file, const std::string& text) {
  return file.write(text.data(), text.size());
}

// Writes are counted from 1, so 1 makes the very first write fail.
FaultSettings writes_failing_from(long nth_write) {
  FaultSettings settings;
  settings.failing_write = nth_write;
  return settings;
}

TEST(FaultInjectingFileSystem, FromTheNthWriteOfTheRunEveryWriteFailsAsOnAFullDisk) {
  MemoryFileSystem disk;
  FaultInjectingFileSystem files(disk, writes_failing_from(3));
  const auto first = files.create("a.dta");
  const auto second = files.create("b.pcx");
  ASSERT_TRUE(first && second);
  // The count runs over all files of the run.
  EXPECT_TRUE(write_text(*first, "one "));
  EXPECT_TRUE(write_text(*second, "two "));
  EXPECT_FALSE(write_text(*first, "three "));
  EXPECT_EQ(files.last_error(), "No space left on device");
  EXPECT_FALSE(write_text(*second, "four "));
  EXPECT_FALSE(write_text(*first, "five "));
  // Only the two writes before the third arrived; the refused ones left no bytes behind.
  EXPECT_EQ(disk.contents("a.dta"), "one ");
  EXPECT_EQ(disk.contents("b.pcx"), "two ");
  // Everything else still works.
  EXPECT_TRUE(first->seek(0));
  EXPECT_TRUE(first->sync());
  EXPECT_TRUE(first->close());
  EXPECT_TRUE(files.rename("a.dta", "c.dta"));
  EXPECT_TRUE(disk.exists("c.dta"));
}

TEST(FaultInjectingFileSystem, WithoutFaultsPassesEverythingOnAndTellsTheOtherSystemsErrors) {
  MemoryFileSystem disk;
  disk.add_file("job.dta", "saved");
  disk.add_directory("folder");
  FaultInjectingFileSystem files(disk, FaultSettings{});
  EXPECT_TRUE(files.find_file("job.dta"));
  EXPECT_FALSE(files.find_file("job.pcx"));
  EXPECT_TRUE(files.directory_exists("folder"));
  const auto reader = files.open("job.dta", platform::OpenMode::read);
  ASSERT_NE(reader, nullptr);
  // Eight zeroed bytes for a text of five, so the text is still terminated when it is made into a
  // string.
  char text[8] = {};
  EXPECT_EQ(reader->read(text, sizeof text), 5u);
  EXPECT_EQ(std::string(text), "saved");
  const auto writer = files.create("new.pcx");
  ASSERT_NE(writer, nullptr);
  for (int write = 0; write < 100; ++write) ASSERT_TRUE(write_text(*writer, "x"));
  EXPECT_EQ(disk.contents("new.pcx"), std::string(100, 'x'));
  EXPECT_TRUE(files.remove("new.pcx"));
  EXPECT_FALSE(disk.exists("new.pcx"));

  // Both opens fail in the disk itself, so the messages must be the disk's own and not the
  // disk-full one.
  EXPECT_EQ(files.open("folder", platform::OpenMode::read), nullptr);
  EXPECT_EQ(files.last_error(), "Is a directory");
  EXPECT_EQ(files.open("missing", platform::OpenMode::read), nullptr);
  EXPECT_EQ(files.last_error(), "No such file or directory");
}

TEST(FaultInjectingFileSystem, AFailureAfterAnInjectedOneIsToldAsItself) {
  MemoryFileSystem disk;
  FaultInjectingFileSystem files(disk, writes_failing_from(1));
  const auto file = files.create("job.dta");
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(write_text(*file, "x"));
  EXPECT_EQ(files.last_error(), "No space left on device");
  // This failure comes from the disk and clears the mark that the injected one set; otherwise
  // last_error would still tell of a full disk.
  EXPECT_EQ(files.open("missing", platform::OpenMode::read), nullptr);
  EXPECT_EQ(files.last_error(), "No such file or directory");
}

// The power cut of these tests notes what had happened when it came instead of ending the
// process.
struct PowerCut {
  int rename_calls = 0;   // renames asked for so far, the one in progress included
  long renames_done = 0;  // renames the disk has seen
};

long renames_in(const MemoryFileSystem& disk) {
  const auto& log = disk.log();
  // Searching backwards from position 0 can match only at the start of the line, so this is a test
  // for the prefix.
  return std::count_if(log.begin(), log.end(),
                       [](const std::string& line) { return line.rfind("rename ", 0) == 0; });
}

TEST(FaultInjectingFileSystem, CutsThePowerRightAfterTheNthRenameOrBeforeTheFirst) {
  for (const long after : {0L, 1L, 2L}) {
    SCOPED_TRACE(after);
    MemoryFileSystem disk;
    disk.add_file("a.new", "a");
    disk.add_file("b.new", "b");
    disk.add_file("c.new", "c");
    FaultSettings settings;
    settings.kill_after_rename = after;
    std::vector<PowerCut> cuts;
    int rename_calls = 0;
    // The callback holds the counter and the disk by reference and so reads them as they stand at
    // the moment of the cut.
    FaultInjectingFileSystem files(disk, settings, [&] {
      cuts.push_back({rename_calls, renames_in(disk)});
    });
    for (const char* name : {"a", "b", "c"}) {
      // Counted before the call, so that a cut inside it already sees this rename as asked for.
      ++rename_calls;
      files.rename(std::string(name) + ".new", name);
    }
    // Only the first cut is judged, because this one returns and may come twice: for 1 it comes
    // after the first rename and again at the start of the second, where the count is still 1.
    ASSERT_FALSE(cuts.empty());
    // For 0, inside the first call before the disk saw it; else inside the n-th, after it.
    EXPECT_EQ(cuts.front().rename_calls, after == 0 ? 1 : after);
    EXPECT_EQ(cuts.front().renames_done, after);
  }
}

TEST(FaultInjectingFileSystem, AFailedRenameIsNotCounted) {
  MemoryFileSystem disk;
  disk.add_file("b.new", "b");
  FaultSettings settings;
  settings.kill_after_rename = 1;
  int cuts = 0;
  FaultInjectingFileSystem files(disk, settings, [&] { ++cuts; });
  // The disk has no such file, so the count stays 0 and neither this call nor the start of the
  // next one matches the limit of 1.
  EXPECT_FALSE(files.rename("missing.new", "a"));
  EXPECT_EQ(cuts, 0);
  EXPECT_TRUE(files.rename("b.new", "b"));
  EXPECT_EQ(cuts, 1);
}

TEST(FaultInjectingFileSystemDeathTest, TheRealPowerCutKillsTheProcess) {
  // The statement runs in a child process. With a limit of 0 the cut comes before the disk is
  // asked, so a.new need not exist; reaching the exit would end the child normally and fail the
  // test.
  EXPECT_EXIT(
      {
        MemoryFileSystem disk;
        FaultSettings settings;
        settings.kill_after_rename = 0;
        FaultInjectingFileSystem files(disk, settings);
        files.rename("a.new", "a");
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
}

}  // namespace
}  // namespace fault_injection
