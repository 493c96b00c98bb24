/*
 * Checks how the autosave interval is parsed: decimal seconds become whole milliseconds with the
 * error left empty, and refused text gives no value but an error that opens with the setting's
 * name and the text as typed.
 */
#include "job/autosave_setting.h"

#include <gtest/gtest.h>

namespace {

TEST(AutosaveSetting, ReadsSecondsWithUpToThreeDecimals) {
  struct Case {
    const char* value;
    std::int64_t milliseconds;
  };
  // Unset and empty both mean 30 seconds, while an explicit 0 stays 0.
  const Case cases[] = {
      {nullptr, 30000},
      {"", 30000},
      {"0", 0},
      {"30", 30000},
      {"0.5", 500},
      {"1.25", 1250},
      {"2.001", 2001},
      {"007", 7000},
      {"1000000", 1000000000},
      {"1000000.000", 1000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
    std::string error;
    EXPECT_EQ(parse_autosave_setting(c.value, error), c.milliseconds);
    EXPECT_EQ(error, "");
  }
}

TEST(AutosaveSetting, RefusesAnythingElseNamingTheSetting) {
  // 1000000 is the largest value taken; one millisecond more is refused.
  for (const char* value : {"-1", "+5", "1.", ".5", "1.2345", "1e3", "30s", " 30", "30 ", "1000001",
                            "1000000.001", "1000000.5", "99999999999999999999", "abc", "0x10"}) {
    SCOPED_TRACE(value);
    std::string error;
    EXPECT_EQ(parse_autosave_setting(value, error), std::nullopt);
    EXPECT_EQ(error.rfind(std::string("LYAPUNOV_AUTOSAVE=") + value + ": ", 0), 0u) << error;
  }
}

}  // namespace
