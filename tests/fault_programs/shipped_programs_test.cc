// The programs that are installed hold no fault seams: the settings that make the test builds
// fail on purpose appear only in those builds.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

using testing_support::read_file;

const char* const kFaultSettings[] = {"LYAPUNOV_FAULT_WRITE", "LYAPUNOV_FAULT_KILL_AFTER_RENAME",
                                      "LYAPUNOV_HEAP_LIMIT"};

TEST(ShippedPrograms, NameNoFaultSettingAsTheTestBuildsDo) {
  struct Build {
    std::string shipped;
    std::string with_faults;
  };
  const Build builds[] = {
      {testing_support::program_path(), testing_support::fault_program_path()},
      {LYAPUNOV_EXPORT_BINARY, LYAPUNOV_EXPORT_FAULTS_BINARY},
  };
  for (const Build& build : builds) {
    SCOPED_TRACE(build.shipped);
    const std::string shipped = read_file(build.shipped);
    const std::string with_faults = read_file(build.with_faults);
    ASSERT_FALSE(shipped.empty());
    for (const char* setting : kFaultSettings) {
      EXPECT_EQ(shipped.find(setting), std::string::npos) << setting;
      // The same search finds the name where it is.
      EXPECT_NE(with_faults.find(setting), std::string::npos) << setting;
    }
  }
}

}  // namespace
