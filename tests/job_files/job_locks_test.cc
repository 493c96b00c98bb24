// The jobs a run holds: a job is one run's at a time, under every name that finds its files, and
// a job that cannot be locked is never kept from running.
#include "job_files/job_locks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/failure_text.h"
#include "support/process.h"

namespace {

using testing_support::failure_text;
using testing_support::file_exists;
using testing_support::TemporaryDirectory;

TEST(JobLockFileNameTest, HiddenBesideTheParameterFileInLowerCase) {
  struct Case {
    std::string job;
    std::string lock_file;
  };
  const Case cases[] = {
      {"sample", ".sample.lock"},
      {"runs/OldJob", "runs/.oldjob.lock"},
      {"pic.x", ".pic.x.lock"},
      {"my job", ".my job.lock"},
      {"", "..lock"},
      // Cut to the file layer's 79 characters, the parameter file has lost its extension.
      {std::string(78, 'J'), "." + std::string(78, 'j') + "..lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    EXPECT_EQ(job_lock_file_name(c.job), c.lock_file);
  }
}

// Names that find one parameter file share its lock; other jobs, views of the job among them,
// have their own.
TEST(JobLocksTest, AJobIsOneRunsUnderEveryNameThatFindsItsFiles) {
  const TemporaryDirectory directory;
  struct Case {
    const char* held;
    const char* asked_for;
    bool refused;
  };
  const Case cases[] = {
      {"job", "job", true},          {"oldjob", "OLDJOB", true}, {"OldJob", "oldjob", true},
      {"job", "job-1", false},       {"job", "job.dta", false},  {"job", "other", false},
      {"sub/job", "SUB/job", false},
  };
  ASSERT_EQ(::mkdir(directory.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(directory.file("SUB").c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " held, " + c.asked_for + " asked for");
    JobLocks first_run;
    ASSERT_EQ(failure_text(first_run.hold(directory.file(c.held))), "");
    JobLocks second_run;
    EXPECT_EQ(second_run.hold(directory.file(c.asked_for)).has_value(), c.refused);
  }
}

TEST(JobLocksTest, TheRefusalNamesTheJobAndTheProcessThatHoldsIt) {
  const TemporaryDirectory directory;
  JobLocks first_run;
  ASSERT_EQ(failure_text(first_run.hold(directory.file("Sample"))), "");
  JobLocks second_run;
  EXPECT_EQ(failure_text(second_run.hold(directory.file("SAMPLE"))),
            directory.file("SAMPLE.dta") + ": cannot be used: the job " + directory.file("SAMPLE") +
                " is in use by process " + std::to_string(::getpid()) +
                " (another run of lyapunov)");
}

// A run that comes back to a job it made keeps holding it; at its end every job it held is
// free, and no lock file is left.
TEST(JobLocksTest, ARunHoldsEveryJobItTookUntilItEnds) {
  const TemporaryDirectory directory;
  std::optional<JobLocks> run(std::in_place);
  for (const char* name : {"job", "job-1", "job-2", "job", "job-1"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failure_text(run->hold(directory.file(name))), "");
  }
  for (const char* name : {"job", "job-1", "job-2"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(JobLocks().hold(directory.file(name)).has_value());
  }
  run.reset();
  for (const char* name : {".job.lock", ".job-1.lock", ".job-2.lock"})
    EXPECT_FALSE(file_exists(directory.file(name)));
  JobLocks next_run;
  EXPECT_EQ(failure_text(next_run.hold(directory.file("job-1"))), "");
}

// Where no lock file can be made, the job runs without one; what stands in the way is left.
TEST(JobLocksTest, AJobThatCannotBeLockedStillRuns) {
  const TemporaryDirectory directory;
  ASSERT_EQ(::mkdir(directory.file(".job.lock").c_str(), 0755), 0);
  for (const char* name : {"job", "missing/job"}) {
    SCOPED_TRACE(name);
    JobLocks first_run;
    JobLocks second_run;
    EXPECT_EQ(failure_text(first_run.hold(directory.file(name))), "");
    EXPECT_EQ(failure_text(second_run.hold(directory.file(name))), "");
  }
  EXPECT_TRUE(file_exists(directory.file(".job.lock")));
  EXPECT_FALSE(file_exists(directory.file("missing")));
}

}  // namespace
