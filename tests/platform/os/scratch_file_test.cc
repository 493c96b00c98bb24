// The scratch file: what is appended reads back, it leaves nothing in its directory, and a
// directory it cannot be made in is named in the failure.
#include "platform/os/scratch_file.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/process.h"

namespace {

using testing_support::TemporaryDirectory;

TEST(ScratchFile, ReadsBackWhatWasAppendedAndLeavesNothingBehind) {
  TemporaryDirectory directory;
  {
    platform::ScratchFile scratch;
    ASSERT_FALSE(scratch.create(directory.path()));
    std::vector<std::uint32_t> numbers(300000);
    std::iota(numbers.begin(), numbers.end(), 7u);
    ASSERT_FALSE(scratch.append(numbers.data(), sizeof(std::uint32_t) * 1000));
    ASSERT_FALSE(scratch.append(numbers.data() + 1000, sizeof(std::uint32_t) * 299000));
    EXPECT_EQ(testing_support::command_output("ls -A " + directory.path()), "");
    std::vector<std::uint32_t> back(5);
    ASSERT_FALSE(scratch.read_at(4 * 299990, back.data(), 4 * back.size()));
    EXPECT_EQ(back, (std::vector<std::uint32_t>{299997, 299998, 299999, 300000, 300001}));
    // Past what was appended: a failure, not bytes of nothing.
    const auto past = scratch.read_at(4 * 299998, back.data(), 4 * back.size());
    ASSERT_TRUE(past.has_value());
    EXPECT_EQ(past->action, "cannot read the scratch file");
  }
  EXPECT_EQ(testing_support::command_output("ls -A " + directory.path()), "");
}

TEST(ScratchFile, ADirectoryThatIsNotThereIsNamed) {
  TemporaryDirectory directory;
  platform::ScratchFile scratch;
  const auto failure = scratch.create(directory.file("missing"));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->file, directory.file("missing"));
  EXPECT_EQ(failure->reason, "No such file or directory");
}

}  // namespace
