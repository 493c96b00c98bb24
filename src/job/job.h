// A job as the program runs it: its name, its two files as found, and its record.
#pragma once

#include <string>

#include "job_files/job_files.h"
#include "record/fractal_params.h"

struct Job {
  std::string name;
  JobFileNames files;
  FractalParams params;
};
