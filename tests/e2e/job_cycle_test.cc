// A job's life across runs: stopped by a key, by SIGTERM or by a kill inside its save, and
// resumed until complete, it ends with the same two files as a run that was never stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "support/build_kind.h"
#include "support/process.h"

namespace {

using namespace testing_support;

// About a second on two threads: a stop at the beep that starts the scan always lands in its
// middle, and the job can still be finished in a few runs; under the sanitizers, several times
// slower, a job four times lighter does the same within the time limits.
constexpr const char* kDialogue =
    kSanitizedBuild ? "2.5\n3.4\n3.4\n4\nAB\n0.5\n1000\ny" : "2.5\n3.4\n3.4\n4\nAB\n0.5\n4000\ny";

struct JobFiles {
  std::string parameters;
  std::string picture;
};

JobFiles files_of(const TemporaryDirectory& directory) {
  return {read_file(directory.file("job.dta")), read_file(directory.file("job.pcx"))};
}

// The row of the next pixel, the sixth line of the parameter file.
int saved_row(const TemporaryDirectory& directory) {
  const std::string text = read_file(directory.file("job.dta"));
  std::size_t line_start = 0;
  for (int line = 1; line < 6; ++line) line_start = text.find("\r\n", line_start) + 2;
  return std::stoi(text.substr(line_start));
}

// Runs the job once; a key arrives `stop_after_ms` after the scan began (never when negative).
// Its output is then a terminal, where the bell tells when that is.
// With fault settings, the build with fault seams runs, with those settings.
ProcessResult run_once(const TemporaryDirectory& directory, int stop_after_ms,
                       std::map<std::string, std::string> fault_settings = {},
                       int stop_signal = 0) {
  ProcessOptions options;
  if (!fault_settings.empty()) options.program = fault_program_path();
  options.directory = directory.path();
  options.arguments = {"job"};
  options.environment = std::move(fault_settings);
  options.environment.emplace("LYAPUNOV_THREADS", "2");
  if (!file_exists(directory.file("job.dta"))) options.input = kDialogue;
  if (stop_after_ms >= 0) {
    options.keep_input_open = true;
    options.output_end = StreamEnd::kTerminal;
    options.run_callback_after_output = "\a";  // the bell that starts the scan
    options.while_running = [stop_after_ms, stop_signal](pid_t child, int input) {
      std::this_thread::sleep_for(std::chrono::milliseconds(stop_after_ms));
      if (stop_signal != 0) {
        kill(child, stop_signal);
      } else {
        const ssize_t ignored = write(input, "x", 1);
        (void)ignored;
      }
    };
  }
  return run_program(options);
}

struct UninterruptedRun {
  JobFiles files;
  int run_ms = 0;  // how long the whole run took on this machine, start to end
};

const UninterruptedRun& uninterrupted_run() {
  static const UninterruptedRun run = [] {
    TemporaryDirectory directory;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = run_once(directory, -1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    return UninterruptedRun{
        files_of(directory),
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count())};
  }();
  return run;
}

const JobFiles& uninterrupted_files() { return uninterrupted_run().files; }

void finish_job(const TemporaryDirectory& directory) {
  for (int run = 0; run < 40; ++run) {
    if (file_exists(directory.file("job.dta")) && saved_row(directory) >= 480) return;
    const ProcessResult result = run_once(directory, -1);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
  }
}

TEST(JobCycleTest, ResumedCompleteJobWritesTheSameFilesAgain) {
  TemporaryDirectory directory;
  ASSERT_EQ(run_once(directory, -1).exit_code, 0);
  const JobFiles first = files_of(directory);
  EXPECT_EQ(saved_row(directory), 480);
  const ProcessResult again = run_once(directory, -1);
  EXPECT_EQ(again.exit_code, 0);
  const JobFiles second = files_of(directory);
  EXPECT_EQ(second.parameters, first.parameters);
  EXPECT_TRUE(second.picture == first.picture);
  EXPECT_EQ(first.picture.size(), uninterrupted_files().picture.size());
}

TEST(JobCycleTest, KeysAtRandomMomentsThenResumedGiveTheUninterruptedFiles) {
  TemporaryDirectory directory;
  std::mt19937 random(20261222);
  // The moments are shares of the whole job's time here, so that as many keys land inside the
  // scan on a fast machine as on a slow one.
  const int latest_key_ms = std::max(1, uninterrupted_run().run_ms / 5);
  int stops = 0;
  for (int run = 0; run < 40; ++run) {
    if (file_exists(directory.file("job.dta")) && saved_row(directory) >= 480) break;
    const ProcessResult result =
        run_once(directory, static_cast<int>(random() % static_cast<unsigned>(latest_key_ms)));
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    if (saved_row(directory) < 480) ++stops;
  }
  EXPECT_GE(stops, 2) << "the scan was never stopped in the middle";
  finish_job(directory);
  const JobFiles files = files_of(directory);
  EXPECT_EQ(files.parameters, uninterrupted_files().parameters);
  EXPECT_TRUE(files.picture == uninterrupted_files().picture) << "pictures differ";
}

TEST(JobCycleTest, TerminationSignalsSaveAResumableJob) {
  for (int stop_signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(stop_signal));
    TemporaryDirectory directory;
    const ProcessResult result = run_once(directory, 0, {}, stop_signal);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    ASSERT_TRUE(file_exists(directory.file("job.pcx")));
    EXPECT_LT(saved_row(directory), 480);
    finish_job(directory);
    EXPECT_TRUE(files_of(directory).picture == uninterrupted_files().picture);
  }
}

TEST(JobCycleTest, CtrlCDuringTheScanChangesNoFile) {
  TemporaryDirectory directory;
  ASSERT_EQ(run_once(directory, 0).exit_code, 0);
  ASSERT_LT(saved_row(directory), 480);
  const JobFiles before = files_of(directory);
  const ProcessResult result = run_once(directory, 0, {}, SIGINT);
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_NE(result.output.find("^C\n"), std::string::npos) << result.output;
  EXPECT_EQ(files_of(directory).parameters, before.parameters);
  EXPECT_TRUE(files_of(directory).picture == before.picture);
}

// On a terminal one bell marks the start of the scan: right after the dialogue, or before
// anything else is said for a resumed job. Through a pipe it is left out.
TEST(JobCycleTest, ABellMarksTheStartOfTheScanOnATerminalOnly) {
  TemporaryDirectory directory;
  const ProcessResult first = run_once(directory, 100);
  ASSERT_EQ(first.exit_code, 0);
  EXPECT_NE(first.output.find("Everything allright  (Y/N) ?\n\a"), std::string::npos)
      << first.output;
  EXPECT_EQ(std::count(first.output.begin(), first.output.end(), '\a'), 1) << first.output;
  const ProcessResult resumed = run_once(directory, 100);
  ASSERT_EQ(resumed.exit_code, 0);
  // Only the cleared screen comes before it; the line on how the job stands, after it.
  EXPECT_LT(resumed.output.find('\a'), resumed.output.find("job: stopped at row "))
      << resumed.output;
  EXPECT_EQ(std::count(resumed.output.begin(), resumed.output.end(), '\a'), 1) << resumed.output;

  ProcessOptions piped;
  piped.directory = directory.path();
  piped.arguments = {"job"};
  piped.input = "x";  // a key that stops the scan at once
  const ProcessResult through_a_pipe = run_program(piped);
  ASSERT_EQ(through_a_pipe.exit_code, 0) << through_a_pipe.errors;
  EXPECT_EQ(through_a_pipe.output, "");
}

TEST(JobCycleTest, KilledAroundEachRenameTheJobResumesOrStartsAfresh) {
  for (const char* kill_after : {"0", "1", "2"}) {
    SCOPED_TRACE(std::string("killed after rename ") + kill_after);
    TemporaryDirectory directory;
    // A first regular stop, so that there are previous files to protect.
    ASSERT_EQ(run_once(directory, 150).exit_code, 0);
    const int row_before = saved_row(directory);
    const ProcessResult killed =
        run_once(directory, 150, {{"LYAPUNOV_FAULT_KILL_AFTER_RENAME", kill_after}});
    ASSERT_EQ(killed.signal, SIGKILL);
    ASSERT_TRUE(file_exists(directory.file("job.dta")));
    EXPECT_GE(saved_row(directory), row_before);
    finish_job(directory);
    const JobFiles files = files_of(directory);
    EXPECT_EQ(files.parameters, uninterrupted_files().parameters);
    EXPECT_TRUE(files.picture == uninterrupted_files().picture);
  }
}

TEST(JobCycleTest, AFailedSaveKeepsBothPreviousFiles) {
  TemporaryDirectory directory;
  ASSERT_EQ(run_once(directory, 150).exit_code, 0);
  const JobFiles before = files_of(directory);
  for (const char* failing_write : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("write ") + failing_write + " fails");
    const ProcessResult result =
        run_once(directory, 100, {{"LYAPUNOV_FAULT_WRITE", failing_write}});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.errors.find("No space left on device"), std::string::npos) << result.errors;
    EXPECT_EQ(files_of(directory).parameters, before.parameters);
    EXPECT_TRUE(files_of(directory).picture == before.picture);
    EXPECT_FALSE(file_exists(directory.file("job.dta.new")));
    EXPECT_FALSE(file_exists(directory.file("job.pcx.new")));
  }
}

TEST(JobCycleTest, ProtectedOrBlockedJobFilesEndWithCode2) {
  struct Case {
    const char* name;
    std::function<void(const TemporaryDirectory&)> block;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"read-only picture file",
       [](const TemporaryDirectory& d) { chmod(d.file("job.pcx").c_str(), 0444); },
       "job.pcx: cannot create: Permission denied"},
      {"read-only parameter file",
       [](const TemporaryDirectory& d) { chmod(d.file("job.dta").c_str(), 0444); },
       "job.dta: cannot create: Permission denied"},
      {"directory in place of the picture file",
       [](const TemporaryDirectory& d) {
         unlink(d.file("job.pcx").c_str());
         mkdir(d.file("job.pcx").c_str(), 0755);
       },
       "job.pcx: cannot create: Is a directory"},
  };
  if (geteuid() == 0) GTEST_LOG_(INFO) << "running as root: read-only files are still checked";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    ASSERT_EQ(run_once(directory, 150).exit_code, 0);
    const std::string parameters = read_file(directory.file("job.dta"));
    c.block(directory);
    const ProcessResult result = run_once(directory, 100);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.errors.find(c.reason), std::string::npos) << result.errors;
    EXPECT_EQ(read_file(directory.file("job.dta")), parameters);
  }
}

}  // namespace
