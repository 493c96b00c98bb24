/*
 * Checks how text becomes fault settings: first the number parser alone, on a table of texts with
 * a lower bound, then the reading of three environment variables into one FaultSettings. The
 * second test changes the environment of its own process, so it clears the variables before it
 * starts and again at its end.
 */
#include "fault_programs/fault_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fault_injection {
namespace {

TEST(FaultCount, TakesOnlyWholeDecimalNumbersFromTheLeast) {
  struct Case {
    const char* text;
    long least;
    std::optional<long> count;
  };
  // The bound is inclusive: "1" with a least of 1 gives 1, while "0" with the same bound gives
  // nothing. The twenty nines do not fit a 64-bit long.
  const Case cases[] = {
      {nullptr, 0, std::nullopt},
      {"", 0, std::nullopt},
      {"0", 0, 0},
      {"0", 1, std::nullopt},
      {"1", 1, 1},
      {"250", 1, 250},
      {"007", 0, 7},
      {"-1", 0, std::nullopt},
      {"+3", 0, std::nullopt},
      {" 3", 0, std::nullopt},
      {"3 ", 0, std::nullopt},
      {"3x", 0, std::nullopt},
      {"x", 0, std::nullopt},
      {"1e3", 0, std::nullopt},
      {"99999999999999999999", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "unset" : c.text);
    EXPECT_EQ(fault_count(c.text, c.least), c.count);
  }
}

TEST(FaultSettings, ComeFromTheEnvironmentAndAreOffWhenUnset) {
  ::unsetenv("LYAPUNOV_FAULT_WRITE");
  ::unsetenv("LYAPUNOV_FAULT_KILL_AFTER_RENAME");
  ::unsetenv("LYAPUNOV_HEAP_LIMIT");
  EXPECT_FALSE(fault_settings_from_environment().any());

  ::setenv("LYAPUNOV_FAULT_WRITE", "3", 1);
  ::setenv("LYAPUNOV_FAULT_KILL_AFTER_RENAME", "0", 1);
  ::setenv("LYAPUNOV_HEAP_LIMIT", "64000", 1);
  const FaultSettings settings = fault_settings_from_environment();
  EXPECT_EQ(settings.failing_write, 3);
  // An empty optional never equals a number, so this shows 0 as a set value.
  EXPECT_EQ(settings.kill_after_rename, 0);
  EXPECT_EQ(settings.heap_limit_bytes, 64000u);

  // Write 0 would be no write at all; a malformed setting is no setting.
  ::setenv("LYAPUNOV_FAULT_WRITE", "0", 1);
  ::setenv("LYAPUNOV_FAULT_KILL_AFTER_RENAME", "-1", 1);
  ::setenv("LYAPUNOV_HEAP_LIMIT", "lots", 1);
  EXPECT_FALSE(fault_settings_from_environment().any());
  ::unsetenv("LYAPUNOV_FAULT_WRITE");
  ::unsetenv("LYAPUNOV_FAULT_KILL_AFTER_RENAME");
  ::unsetenv("LYAPUNOV_HEAP_LIMIT");
}

}  // namespace
}  // namespace fault_injection
