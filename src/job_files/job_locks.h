// The jobs one run holds, so that a second run of a job refuses to start while the first runs:
// a lock file beside each job's files, held until the run ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/file_failure.h"
#include "platform/os/file_lock.h"

// The lock file of a job: hidden, beside its parameter file, named for it in lower case
// ("dir/.oldjob.lock" for the job dir/OLDJOB), so that the names under which one parameter file
// is found (OLDJOB.DTA for the job oldjob, as DOS found it) share one lock. A job's own files all
// end in .dta, .pcx or .new, so no job file has this name.
std::string job_lock_file_name(const std::string& job_name);

class JobLocks {
 public:
  // Takes the job's lock before its files are looked at, or keeps it when this run holds it
  // already (a run that comes back to a view it made). Returns the failure, naming the job and
  // the process that holds it, when another process does. Where no lock can be made (a directory
  // that cannot be written, a file system without locks) the job goes on without one rather
  // than never: a directory that keeps the lock file out keeps the job's files out too, which
  // the check before the scan tells.
  std::optional<platform::FileFailure> hold(const std::string& job_name);

  // Destroyed, or at any other end of the program, the locks are let go and their files
  // removed: a run holds every job it took until it ends.

 private:
  std::vector<platform::FileLock> held_;
};
