// The one way a failed file operation is printed, whichever layer made the record.
#include "platform/os/file_failure.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_file_system.h"

namespace {

using platform::FileFailure;

TEST(FileFailureText, JoinsThePartsThatAreThere) {
  struct Case {
    FileFailure failure;
    std::string text;
  };
  const Case cases[] = {
      {{"job.dta", "cannot write", "No space left on device"},
       "job.dta: cannot write: No space left on device"},
      {{"job.dta", "line 3 holds the malformed word \"1.5x\"", ""},
       "job.dta: line 3 holds the malformed word \"1.5x\""},
      // From a layer that does not know the file's name (the picture stream, the PNG writer).
      {{"", "cannot write", "No space left on device"}, "cannot write: No space left on device"},
      {{"", "the emulated display card cannot set its mode", ""},
       "the emulated display card cannot set its mode"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.failure.to_text(), c.text);
}

TEST(FileFailureText, TakesTheReasonFromTheFileSystemInUse) {
  testing_support::MemoryFileSystem files;
  files.add_directory("DIR.pcx");
  ASSERT_EQ(files.open("DIR.pcx", platform::OpenMode::read), nullptr);
  const FileFailure failure = platform::failure_of_latest_operation("DIR.pcx", "cannot open");
  EXPECT_EQ(failure.to_text(), "DIR.pcx: cannot open: Is a directory");
}

}  // namespace
