// The names of a job's two files, and their safe replacement at the end of a run.
#pragma once

#include <optional>
#include <string>

#include "platform/os/file_failure.h"
#include "record/fractal_params.h"

class PcxRowsAhead;

struct JobFileNames {
  std::string parameter_file;  // the job name + ".dta", as the file layer uses it
  std::string picture_file;    // the job name + ".pcx"
};

JobFileNames job_file_names(const std::string& job_name);

// The job's files as they are found beside each other: a name that exists as formed is used as
// it is; otherwise a file whose name differs only in the case of its letters (OLDJOB.DTA for the
// job oldjob, as DOS found it) takes its place, so that the job resumes from it and its saves go
// back to it. Returns the failure, naming the candidates, when several such files could be meant.
std::optional<platform::FileFailure> find_job_files(const std::string& job_name,
                                                    JobFileNames& names);

// Whether both job files can be replaced at the end of the run: no directory and no read-only
// file in their place, and a staging file can be made beside each (the directory exists and may
// be written). Checked before a scan that may take hours; the failure names the job file.
std::optional<platform::FileFailure> job_files_can_be_saved(const JobFileNames& names);

// Writes the parameter file, then the picture of the screen, each to a staging file beside its
// target, and only then renames them into place: the picture first, the parameter file second.
// A crash at any moment leaves a picture holding at least every pixel the parameter file claims
// done; a failure leaves both previous files as they were. Returns the failure, naming the job
// file (never its staging file), and nothing when both are in place. The picture takes the rows
// that rows_ahead (when given) coded while the scan waited.
std::optional<platform::FileFailure> save_job_files(const JobFileNames& names,
                                                    const FractalParams& params,
                                                    const PcxRowsAhead* rows_ahead = nullptr);

// Writes the parameter file alone, through a staging file beside it: a new job's, whose picture
// does not exist yet. Returns the failure, naming the file, and nothing when it is in place.
std::optional<platform::FileFailure> save_parameter_file(const JobFileNames& names,
                                                         const FractalParams& params);
