// The job name as a user gives it from a shell: a job file's name as tab completion gives it
// stands for its job, and a name without a last part (pics/, ., ..) is refused before anything
// is asked or written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/os/exit_codes.h"
#include "support/process.h"

namespace {

using testing_support::directory_listing;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TemporaryDirectory;
using testing_support::write_file;

constexpr const char* kQuickDialogue = "2.5\n3.4\n3.4\n4\nAB\n0.5\n1\ny";

ProcessResult run_lyapunov(const TemporaryDirectory& directory, std::vector<std::string> arguments,
                           const std::string& input) {
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = std::move(arguments);
  options.input = input;
  options.environment = {{"LYAPUNOV_THREADS", "2"}};
  return run_program(options);
}

struct JobFiles {
  std::string parameters;
  std::string picture;
};

// The two files of the quick job, complete, made once.
const JobFiles& finished_job() {
  static const JobFiles files = [] {
    TemporaryDirectory scratch;
    EXPECT_EQ(run_lyapunov(scratch, {"job"}, kQuickDialogue).exit_code, 0);
    return JobFiles{read_file(scratch.file("job.dta")), read_file(scratch.file("job.pcx"))};
  }();
  return files;
}

TEST(JobNameTest, AJobFilesNameStandsForItsJobWhenThatIsAllItCanMean) {
  struct Case {
    const char* argument;
    std::vector<std::string> files_before;  // of the finished job, under these names
    bool resumed;                           // else the dialogue comes, for a new job
    std::string listing_after;
  };
  const Case cases[] = {
      {"sample.dta", {"sample.dta", "sample.pcx"}, true, "sample.dta\nsample.pcx\n"},
      {"sample.pcx", {"sample.dta", "sample.pcx"}, true, "sample.dta\nsample.pcx\n"},
      {"sample.dta", {}, false, "sample.dta.dta\nsample.dta.pcx\n"},
      {"sample.pcx", {}, false, "sample.pcx.dta\nsample.pcx.pcx\n"},
      // The picture alone: a new job sample, whose picture takes the old one's place.
      {"sample.pcx", {"sample.pcx"}, false, "sample.dta\nsample.pcx\n"},
      // A job really named sample.dta keeps its name.
      {"sample.dta",
       {"sample.dta", "sample.dta.dta", "sample.dta.pcx"},
       true,
       "sample.dta\nsample.dta.dta\nsample.dta.pcx\n"},
  };
  ASSERT_FALSE(finished_job().picture.empty());
  for (const Case& c : cases) {
    std::string trace = c.argument + std::string(" beside");
    for (const std::string& file : c.files_before) trace += " " + file;
    SCOPED_TRACE(trace);
    TemporaryDirectory directory;
    for (const std::string& file : c.files_before) {
      const bool picture = file.ends_with(".pcx");
      write_file(directory.file(file),
                 picture ? finished_job().picture : finished_job().parameters);
    }
    const ProcessResult result = run_lyapunov(directory, {c.argument}, kQuickDialogue);
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find("amin : ") == std::string::npos, c.resumed) << result.output;
    EXPECT_EQ(directory_listing(directory.path()), c.listing_after);
  }
}

TEST(JobNameTest, ANameWithoutALastPartIsRefusedBeforeAnythingIsAsked) {
  for (const char* argument : {"pics/", ".", "..", "pics/.", "", "pics/.dta"}) {
    SCOPED_TRACE(argument);
    TemporaryDirectory directory;
    ASSERT_EQ(::mkdir(directory.file("pics").c_str(), 0755), 0);
    write_file(directory.file("pics/.dta"), finished_job().parameters);
    const ProcessResult result = run_lyapunov(directory, {argument}, kQuickDialogue);
    EXPECT_EQ(result.exit_code, platform::kExitJobFile);
    const std::string quoted = *argument == '\0' ? "" : ", not \"" + std::string(argument) + "\"";
    EXPECT_EQ(result.errors, "lyapunov: a job needs a name" + quoted + "\n");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(directory_listing(directory.path()), "pics\n");
    EXPECT_EQ(directory_listing(directory.file("pics")), ".dta\n");
  }
}

// Typed at the prompt, such a name is asked again with the reason; a job file's name is its job.
TEST(JobNameTest, ATypedNameWithoutALastPartIsAskedAgain) {
  TemporaryDirectory directory;
  write_file(directory.file("sample.dta"), finished_job().parameters);
  write_file(directory.file("sample.pcx"), finished_job().picture);
  const ProcessResult result = run_lyapunov(directory, {}, "pics/\n\n..\nsample.dta\n");
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  const std::string prompt = "Please input the filename : \n";
  EXPECT_EQ(
      result.output.rfind(prompt + "pics/\na job needs a name, not \"pics/\"\n" + prompt +
                              "\na job needs a name\n" + prompt +
                              "..\na job needs a name, not \"..\"\n" + prompt + "sample.dta\n",
                          0),
      0u)
      << result.output;
  EXPECT_EQ(result.output.find("amin : "), std::string::npos) << "the job sample resumed";
  EXPECT_EQ(directory_listing(directory.path()), "sample.dta\nsample.pcx\n");
  EXPECT_EQ(read_file(directory.file("sample.dta")), finished_job().parameters);
}

}  // namespace
