// Two runs of one job: the second is refused before it asks or reads anything, so that the
// first's saves are the job's; a first run killed without warning leaves no lock behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "job/run_outcome.h"
#include "param_file/param_file.h"
#include "platform/os/exit_codes.h"
#include "record/fractal_params.h"
#include "record/picture_size.h"
#include "support/build_kind.h"
#include "support/process.h"

namespace {

using testing_support::directory_listing;
using testing_support::file_exists;
using testing_support::kSanitizedBuild;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::run_program;
using testing_support::TemporaryDirectory;

// About a second on two threads, so that the other runs come while its scan goes on; lighter
// under the sanitizers.
constexpr const char* kSlowDialogue =
    kSanitizedBuild ? "2.5\n3.4\n3.4\n4\nAB\n0.5\n1000\ny" : "2.5\n3.4\n3.4\n4\nAB\n0.5\n4000\ny";
constexpr const char* kQuickDialogue = "2.5\n3.4\n3.4\n4\nAB\n0.5\n1\ny";

// The first run: a new job whose scan has begun (the bell) when while_running is called.
ProcessOptions first_run(const TemporaryDirectory& directory, const char* autosave_seconds) {
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = {"job"};
  options.input = kSlowDialogue;
  options.keep_input_open = true;
  options.environment = {{"LYAPUNOV_THREADS", "2"}, {"LYAPUNOV_AUTOSAVE", autosave_seconds}};
  options.output_end = testing_support::StreamEnd::kTerminal;
  options.run_callback_after_output = "\a";
  return options;
}

std::optional<FractalParams> saved_job(const TemporaryDirectory& directory) {
  FractalParams params;
  if (load_params(directory.file("job.dta"), params) != 0) return std::nullopt;
  return params;
}

TEST(JobLockTest, ASecondRunIsRefusedWhileTheFirstRunsAndTheFirstsSaveStands) {
  TemporaryDirectory directory;
  struct Case {
    std::vector<std::string> arguments;
    std::string typed_name;  // at the prompt, when no name is given
    std::string job;         // as the message names it
  };
  // The job under other names that find its files, and a name typed at the prompt.
  const Case cases[] = {
      {{"job"}, "", "job"}, {{"JOB"}, "", "JOB"}, {{"./job"}, "", "./job"}, {{}, "job", "job"}};
  std::vector<ProcessResult> refused;
  std::string listing_meanwhile;
  pid_t first_pid = 0;
  ProcessOptions first = first_run(directory, "0");
  first.while_running = [&](pid_t child, int input) {
    first_pid = child;
    for (const Case& c : cases) {
      ProcessOptions second;
      second.directory = directory.path();
      second.arguments = c.arguments;
      // Answers that would start and finish a job of its own, were it let.
      second.input = (c.typed_name.empty() ? "" : c.typed_name + "\n") + kQuickDialogue;
      refused.push_back(run_program(second));
    }
    listing_meanwhile = directory_listing(directory.path());
    const ssize_t ignored = write(input, "x", 1);
    (void)ignored;
  };
  const ProcessResult result = run_program(first);
  ASSERT_EQ(result.exit_code, platform::kExitRegular) << result.errors;
  ASSERT_EQ(refused.size(), std::size(cases));

  for (std::size_t i = 0; i < refused.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.job + (c.typed_name.empty() ? " as the argument" : " typed"));
    EXPECT_EQ(refused[i].exit_code, platform::kExitJobFile);
    EXPECT_EQ(refused[i].errors, "lyapunov: " + c.job + ".dta: cannot be used: the job " + c.job +
                                     " is in use by process " + std::to_string(first_pid) +
                                     " (another run of lyapunov)\n");
    // No dialogue: only the prompt for the name, when it was asked for.
    EXPECT_EQ(refused[i].output,
              c.typed_name.empty() ? "" : "Please input the filename : \n" + c.typed_name + "\n");
  }
  // The refused runs made no file, not even for a moment's check.
  EXPECT_EQ(listing_meanwhile, ".job.lock\n");
  // The files are the first run's, as it told where it stopped; its lock file is gone.
  EXPECT_EQ(directory_listing(directory.path()), "job.dta\njob.pcx\n");
  const std::optional<FractalParams> saved = saved_job(directory);
  ASSERT_TRUE(saved.has_value());
  EXPECT_NE(result.output.find(end_of_run_line("job", *saved)), std::string::npos) << result.output;
}

// A kill -9 leaves the lock file, but not the lock: the next run resumes from the latest save
// and runs to the end. Meanwhile the export reads the job without waiting for the lock.
TEST(JobLockTest, AfterAKillTheNextRunResumesTheJob) {
  TemporaryDirectory directory;
  std::optional<FractalParams> autosaved;
  ProcessResult exported;
  ProcessOptions first = first_run(directory, "0.05");
  first.while_running = [&](pid_t child, int) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!file_exists(directory.file("job.dta")) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ProcessOptions export_run;
    export_run.program = LYAPUNOV_EXPORT_BINARY;
    export_run.directory = directory.path();
    export_run.arguments = {"job"};
    exported = run_program(export_run);
    kill(child, SIGKILL);
  };
  const ProcessResult killed = run_program(first);
  ASSERT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(exported.exit_code, platform::kExportWritten) << exported.errors;
  autosaved = saved_job(directory);
  ASSERT_TRUE(autosaved.has_value()) << "the job was not saved before the kill";
  ASSERT_LT(autosaved->cur_y, kPictureHeight) << "the scan ended before the kill";
  EXPECT_TRUE(file_exists(directory.file(".job.lock")));

  // Standard input ends at once: a resumed job runs to its end.
  ProcessOptions next;
  next.directory = directory.path();
  next.arguments = {"job"};
  next.environment = {{"LYAPUNOV_THREADS", "2"}};
  const ProcessResult resumed = run_program(next);
  EXPECT_EQ(resumed.exit_code, platform::kExitRegular);
  EXPECT_EQ(resumed.errors, "");
  EXPECT_EQ(resumed.output, "");
  const std::optional<FractalParams> saved = saved_job(directory);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->cur_y, kPictureHeight);
  EXPECT_EQ(saved->iterations, autosaved->iterations);
  EXPECT_EQ(directory_listing(directory.path()), "job.dta\njob.pcx\njob.png\n");
}

}  // namespace
