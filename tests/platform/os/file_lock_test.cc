// The lock one process at a time holds through a file: a second holder is refused and told the
// first's pid, and the lock ends with its holder, however the holder ends.
#include "platform/os/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "platform/os/program_end.h"
#include "platform/os/signals.h"
#include "support/console_test_helpers.h"
#include "support/process.h"

namespace {

using console_testing::ChildResult;
using console_testing::Pipe;
using console_testing::read_until;
using console_testing::run_in_child;
using console_testing::write_bytes;
using platform::FileLock;
using platform::LockHeldElsewhere;
using platform::LockUnavailable;
using platform::take_file_lock;
using testing_support::file_exists;
using testing_support::TemporaryDirectory;

// The pid a refused attempt was told; nothing when the attempt was not refused for a holder.
std::optional<long> holder_told(const platform::LockAttempt& attempt) {
  const auto* held = std::get_if<LockHeldElsewhere>(&attempt);
  if (held == nullptr || !held->holder_pid) return std::nullopt;
  return held->holder_pid;
}

TEST(FileLockTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  const TemporaryDirectory directory;
  std::optional<platform::LockAttempt> first = take_file_lock(directory.file(".job.lock"));
  ASSERT_TRUE(std::holds_alternative<FileLock>(*first));
  EXPECT_EQ(holder_told(take_file_lock(directory.file(".job.lock"))), ::getpid());
  // Another file is another lock.
  EXPECT_TRUE(std::holds_alternative<FileLock>(take_file_lock(directory.file(".other.lock"))));

  // Moved, the lock is still held; let go, its file is gone and the lock can be had again.
  FileLock moved = std::get<FileLock>(std::move(*first));
  first.reset();
  EXPECT_EQ(holder_told(take_file_lock(directory.file(".job.lock"))), ::getpid());
  { const FileLock gone = std::move(moved); }
  EXPECT_FALSE(file_exists(directory.file(".job.lock")));
  EXPECT_TRUE(std::holds_alternative<FileLock>(take_file_lock(directory.file(".job.lock"))));
}

// A holder killed without warning leaves its file behind, but not its lock: the next one takes
// the file over, and is told as its holder from then on.
TEST(FileLockTest, AHolderKilledWithSigkillFreesTheLock) {
  const TemporaryDirectory directory;
  Pipe ready;
  std::optional<long> told_while_child_held;
  const ChildResult child = run_in_child(
      [&] {
        const platform::LockAttempt held = take_file_lock(directory.file(".job.lock"));
        CHILD_CHECK(std::holds_alternative<FileLock>(held));
        write_bytes(ready.write_end(), "held\n");
        for (;;) ::pause();
      },
      [&](pid_t pid) {
        if (read_until(ready.read_end(), "held\n").find("held") == std::string::npos) return;
        told_while_child_held = holder_told(take_file_lock(directory.file(".job.lock")));
        EXPECT_EQ(told_while_child_held, pid);
        ::kill(pid, SIGKILL);
      });
  ASSERT_EQ(child.signal, SIGKILL) << child.error_output;
  ASSERT_TRUE(told_while_child_held.has_value());
  EXPECT_TRUE(file_exists(directory.file(".job.lock")));

  const platform::LockAttempt taken_over = take_file_lock(directory.file(".job.lock"));
  ASSERT_TRUE(std::holds_alternative<FileLock>(taken_over));
  EXPECT_EQ(holder_told(take_file_lock(directory.file(".job.lock"))), ::getpid());
}

// The ends of a process that run the program-end hooks remove the files it holds.
TEST(FileLockTest, TheProgramsEndsRemoveTheFilesItHolds) {
  const TemporaryDirectory directory;
  struct Case {
    const char* name;
    void (*end)();
    int signal;
  };
  const Case cases[] = {{"end_program", [] { platform::end_program(0); }, 0},
                        {"a fatal signal", [] { std::abort(); }, SIGABRT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult child = run_in_child([&] {
      platform::install_signal_handlers();
      const platform::LockAttempt held = take_file_lock(directory.file(".job.lock"));
      CHILD_CHECK(std::holds_alternative<FileLock>(held));
      CHILD_CHECK(file_exists(directory.file(".job.lock")));
      c.end();
    });
    EXPECT_EQ(child.signal, c.signal) << child.error_output;
    EXPECT_EQ(child.error_output, "");
    EXPECT_FALSE(file_exists(directory.file(".job.lock")));
  }
}

// Where no lock file can be made there is no lock, and what stands in the way is left alone.
TEST(FileLockTest, WhereNoLockFileCanBeMadeTheReasonIsTold) {
  const TemporaryDirectory directory;
  ASSERT_EQ(::mkdir(directory.file("folder.lock").c_str(), 0755), 0);
  testing_support::write_file(directory.file("target"), "kept");
  ASSERT_EQ(::symlink(directory.file("target").c_str(), directory.file("link.lock").c_str()), 0);
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {{"missing/.job.lock", "No such file or directory"},
                        {"folder.lock", "Is a directory"},
                        {"link.lock", "Too many levels of symbolic links"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::LockAttempt attempt = take_file_lock(directory.file(c.name));
    ASSERT_TRUE(std::holds_alternative<LockUnavailable>(attempt));
    EXPECT_EQ(std::get<LockUnavailable>(attempt).reason, c.reason);
  }
  EXPECT_EQ(testing_support::read_file(directory.file("target")), "kept");
  EXPECT_TRUE(file_exists(directory.file("folder.lock")));
  EXPECT_TRUE(file_exists(directory.file("link.lock")));
}

}  // namespace
