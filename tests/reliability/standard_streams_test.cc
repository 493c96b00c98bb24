// Standard streams that are not there: output into a pipe nobody reads any more (`| true`), and
// input, output or error closed before the program starts (`<&-`, `>&-`, `2>&-`). Output that
// cannot be written is dropped and the job is run and saved as usual; a closed input is one
// that has ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include "job_fixture.h"

namespace reliability {
namespace {

using testing_support::file_exists;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::StreamEnd;
using testing_support::TemporaryDirectory;
using testing_support::write_file;

// Long enough that a key at the start of the scan leaves most of the picture to do.
const Answers kResumableAnswers = {"2.5", "3.4", "3.4", "4", "AB", "0.5", "150"};

struct Streams {
  const char* shell;  // the same redirection as a shell would write it
  StreamEnd input = StreamEnd::kPipe;
  StreamEnd output = StreamEnd::kPipe;
  StreamEnd errors = StreamEnd::kPipe;
};

// Every way a user can leave the output streams without a reader, with the input given.
const Streams kOutputsNotThere[] = {
    {"| true", StreamEnd::kPipe, StreamEnd::kReaderGone},
    {"2>&1 | true", StreamEnd::kPipe, StreamEnd::kReaderGone, StreamEnd::kReaderGone},
    {"2>&- | true", StreamEnd::kPipe, StreamEnd::kReaderGone, StreamEnd::kClosed},
    {">&-", StreamEnd::kPipe, StreamEnd::kClosed},
    {"2>&-", StreamEnd::kPipe, StreamEnd::kPipe, StreamEnd::kClosed},
    {">&- 2>&-", StreamEnd::kPipe, StreamEnd::kClosed, StreamEnd::kClosed},
};

ProcessResult run_with(const std::string& directory, const Streams& streams,
                       const std::string& input) {
  ProcessOptions options;
  options.directory = directory;
  options.arguments = {"job"};
  options.environment = job_environment();
  options.input = input;
  options.input_end = streams.input;
  options.output_end = streams.output;
  options.errors_end = streams.errors;
  options.timeout_seconds = 60;
  return testing_support::run_program(options);
}

void expect_reference_files(const std::string& directory, const Answers& answers) {
  const ReferenceJob& reference = reference_job(answers);
  ASSERT_FALSE(reference.parameters.empty() || reference.picture.empty());
  EXPECT_EQ(read_file(directory + "/job.dta"), reference.parameters);
  EXPECT_TRUE(read_file(directory + "/job.pcx") == reference.picture) << "pictures differ";
}

// A new job stopped by a key as soon as its scan begins: both files, most of the picture to do.
void put_resumable_job(const std::string& directory) {
  static const ReferenceJob files = [] {
    TemporaryDirectory scratch;
    ProcessOptions options;
    options.directory = scratch.path();
    options.arguments = {"job"};
    options.environment = job_environment();
    options.input = dialogue_input(kResumableAnswers);
    options.keep_input_open = true;
    options.output_end = StreamEnd::kTerminal;  // where the bell tells that the scan has begun
    options.run_callback_after_output = "\a";
    options.while_running = [](pid_t, int input) {
      const ssize_t ignored = ::write(input, "x", 1);
      (void)ignored;
    };
    const ProcessResult stopped = testing_support::run_program(options);
    EXPECT_EQ(stopped.exit_code, 0) << stopped.errors;
    return ReferenceJob{read_file(scratch.file("job.dta")), read_file(scratch.file("job.pcx"))};
  }();
  const std::optional<FractalParams> saved = parameters_from_text(files.parameters);
  ASSERT_TRUE(saved.has_value());
  ASSERT_LT(pixels_done(*saved), long{kWidth} * kHeight) << "the scan was not stopped";
  write_file(directory + "/job.dta", files.parameters);
  write_file(directory + "/job.pcx", files.picture);
}

TEST(StandardStreamsTest, NewJobWithoutAnOutputRunsAndSavesBothFiles) {
  for (const Streams& streams : kOutputsNotThere) {
    SCOPED_TRACE(streams.shell);
    TemporaryDirectory directory;
    const ProcessResult result = run_with(directory.path(), streams, dialogue_input(kQuickAnswers));
    EXPECT_EQ(result.signal, 0);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    expect_reference_files(directory.path(), kQuickAnswers);
  }
}

TEST(StandardStreamsTest, ResumedJobWithoutAnOutputOrAnInputRunsToTheEnd) {
  std::vector<Streams> cases(std::begin(kOutputsNotThere), std::end(kOutputsNotThere));
  cases.push_back({"<&-", StreamEnd::kClosed});
  cases.push_back({"<&- >&- 2>&-", StreamEnd::kClosed, StreamEnd::kClosed, StreamEnd::kClosed});
  cases.push_back({"<&- | true", StreamEnd::kClosed, StreamEnd::kReaderGone});
  for (const Streams& streams : cases) {
    SCOPED_TRACE(streams.shell);
    TemporaryDirectory directory;
    put_resumable_job(directory.path());
    const ProcessResult result = run_with(directory.path(), streams, "");
    EXPECT_EQ(result.signal, 0);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    expect_reference_files(directory.path(), kResumableAnswers);
  }
}

// Whatever else is closed, a new job whose input is closed meets its end at the first prompt.
TEST(StandardStreamsTest, NewJobWithItsInputClosedEndsWith255AndSavesNothing) {
  const Streams cases[] = {
      {"<&-", StreamEnd::kClosed},
      {"<&- | true", StreamEnd::kClosed, StreamEnd::kReaderGone},
      {"<&- >&-", StreamEnd::kClosed, StreamEnd::kClosed},
  };
  for (const Streams& streams : cases) {
    SCOPED_TRACE(streams.shell);
    TemporaryDirectory directory;
    const ProcessResult result = run_with(directory.path(), streams, "");
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(result.errors, "lyapunov: standard input ended\n");
    if (streams.output == StreamEnd::kPipe) {
      EXPECT_EQ(result.output, "amin : \n");
    }
    EXPECT_EQ(
        testing_support::command_output("ls -A " + testing_support::shell_quoted(directory.path())),
        "");
  }
}

TEST(StandardStreamsTest, NameAskedForWithTheInputClosedEndsWith255) {
  TemporaryDirectory directory;
  ProcessOptions options;
  options.directory = directory.path();
  options.input_end = StreamEnd::kClosed;
  const ProcessResult result = testing_support::run_program(options);
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.output, "Please input the filename : \n\n");
  EXPECT_EQ(result.errors, "lyapunov: standard input ended\n");
}

}  // namespace
}  // namespace reliability
