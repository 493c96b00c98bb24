// The names of a job's two files, and their safe replacement at the end of a run.
#pragma once

#include <string>

#include "job/fractal_params.h"

struct JobFileNames {
  std::string parameter_file;  // the job name + ".dta", as the file layer uses it
  std::string picture_file;    // the job name + ".pcx"
};

JobFileNames job_file_names(const std::string& job_name);

// Writes the parameter file, then the picture of the screen, each to a staging file beside its
// target, and only then renames them into place: the picture first, the parameter file second.
// A crash at any moment leaves a picture holding at least every pixel the parameter file claims
// done; a failure leaves both previous files as they were. Returns false with a message
// naming the file and the reason.
bool save_job_files(const JobFileNames& names, const FractalParams& params, std::string& error);
