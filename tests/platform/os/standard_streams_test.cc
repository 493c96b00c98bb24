// Standard streams closed before the program starts: each gets a stand-in before any other
// descriptor can take its number.
#include "platform/os/standard_streams.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/console_test_helpers.h"

namespace {

using namespace console_testing;

// In the child the checks end it with their own exit codes: standard error may be closed too.
constexpr int kNotOpen = 101;
constexpr int kInputGivesData = 102;
constexpr int kOutputRefused = 103;
constexpr int kNumberTaken = 104;

TEST(StandardStreams, ClosedOnesReadAsEndedAndTakeOutputAndKeepTheirNumbers) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    const ChildResult child = run_in_child([&] {
      for (int fd : closed) close(fd);
      platform::claim_standard_streams();
      for (int fd : {0, 1, 2}) {
        if (fcntl(fd, F_GETFD) == -1) _exit(kNotOpen);
      }
      char byte = 0;
      for (int fd : closed) {
        if (fd == 0 && ::read(0, &byte, 1) != 0) _exit(kInputGivesData);
        if (fd != 0 && ::write(fd, "x", 1) != 1) _exit(kOutputRefused);
      }
      int ends[2];
      if (pipe(ends) != 0 || ends[0] <= 2 || ends[1] <= 2) _exit(kNumberTaken);
      _exit(0);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exit_code, 0);
  }
}

TEST(StandardStreams, OpenOnesAreLeftAsTheyAre) {
  Pipe input;
  write_bytes(input.write_end(), "y");
  input.close_write();
  const ChildResult child = run_in_child([&] {
    dup2(input.read_end(), 0);
    platform::claim_standard_streams();
    char byte = 0;
    CHILD_CHECK(::read(0, &byte, 1) == 1 && byte == 'y');
    std::fputs("still the test's pipe", stderr);
  });
  EXPECT_EQ(child.error_output, "still the test's pipe");
  EXPECT_EQ(child.exit_code, 0);
}

}  // namespace
