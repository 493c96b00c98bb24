// LYAPUNOV_THREADS overrides the worker count only when it names a positive number.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/fast/thread_count.h"

namespace {

TEST(WorkerThreadCount, EnvironmentOverridesOnlyWithAPositiveNumber) {
  ::unsetenv("LYAPUNOV_THREADS");
  // With the variable unset the function falls back to its own default, and the rejected texts
  // below must give that same number, whatever machine runs the test.
  const unsigned cores = fast::worker_thread_count();
  EXPECT_GE(cores, 1u);
  struct Case {
    const char* text;
    unsigned expected;
  };
  // Trailing letters reject the whole text, so 4x is not read as 4, and 100000 is capped at 256.
  const Case cases[] = {{"3", 3},      {"1", 1},    {"0", cores},     {"-2", cores},
                        {"4x", cores}, {"", cores}, {"100000", 256u}, {"two", cores}};
  for (const Case& c : cases) {
    ::setenv("LYAPUNOV_THREADS", c.text, 1);
    EXPECT_EQ(fast::worker_thread_count(), c.expected) << '"' << c.text << '"';
  }
  ::unsetenv("LYAPUNOV_THREADS");
}

}  // namespace
