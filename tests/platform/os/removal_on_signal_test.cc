// A half-written file removed when a signal ends the process: only the latest name is removed,
// nothing once forgotten, and the process still ends by the signal.
#include "platform/os/removal_on_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/console_test_helpers.h"

namespace {

using console_testing::ChildResult;
using console_testing::run_in_child;

// Gives each test a directory of its own; the rounds within one test share it.
class RemovalOnSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lyapunov-removal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + directory_).c_str()); }

  std::string path(std::string_view name) const { return directory_ + "/" + std::string(name); }
  bool exists(std::string_view name) const { return ::access(path(name).c_str(), F_OK) == 0; }

  std::string directory_;
};

TEST_F(RemovalOnSignalTest, TheLatestNameIsRemovedUnlessForgotten) {
  struct Case {
    const char* what;
    // Only the last of these is still registered when the signal comes.
    std::vector<std::string_view> names;  // given in turn, each created right after
    bool forgotten;
    std::vector<std::string_view> left;
  };
  const Case cases[] = {
      {"one name", {"a.png.new"}, false, {}},
      {"a later name replaces the earlier", {"a.png.new", "b.png.new"}, false, {"a.png.new"}},
      {"forgotten", {"a.png.new"}, true, {"a.png.new"}},
  };
  // Three signals times three cases make nine rounds, each with a new child, since the signal ends
  // the process.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << strsignal(signal_number) << ", " << c.what);
      const ChildResult child = run_in_child([&] {
        for (const std::string_view name : c.names) {
          // The name is registered before its file exists, so there is no moment at which a signal
          // would leave the new file behind.
          platform::remove_on_signal(path(name));
          std::ofstream(path(name)) << "part of a picture";
        }
        if (c.forgotten) platform::forget_removal_on_signal();
        ::raise(signal_number);
        // Were the signal survived, the child would exit with code 0 and the check for a death by
        // signal would fail.
        std::_Exit(0);  // not reached: the signal ends the process
      });
      EXPECT_FALSE(child.exited);
      EXPECT_EQ(child.signal, signal_number);
      for (const std::string_view name : c.names) {
        // With a.png.new and then b.png.new given, a is in the left list and must exist, while b
        // must be gone. Each name is then unlinked, so that a leftover cannot pass for the next
        // round's file.
        const bool kept = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
        EXPECT_EQ(exists(name), kept) << name;
        ::unlink(path(name).c_str());
      }
    }
  }
}

}  // namespace
