// Exploring from view to view in one run: a drag over the picture or a right click ends the
// job's scan as a key does; once the job is saved, the frame or the point becomes a new job of
// its own, and the run goes on with it.
#pragma once

#include <string>

#include "job/fractal_params.h"
#include "job/job_files.h"
#include "platform/file_failure.h"

// From here on the live view takes drags and right clicks over the picture.
void explore_begin();

enum class NextView {
  kNone,    // the run ends with the job it has
  kMade,    // a new job is in place, its parameter file written
  kFailed,  // a view was asked for but its job could not be made; `failure` says why
};

// After the job's files are written: takes a pointer request made during the scan or, while a
// window shows the finished picture, waits for one or for the dismissal. For a request, makes
// the new view's job (named by next_view_name, its parameter file written at once), tells on
// the console which job the run goes on with and how to come back to the one it left, and puts
// the new job's name, files and parameters in place of the old.
NextView explore_next_view(std::string& job_name, JobFileNames& names, FractalParams& params,
                           platform::FileFailure& failure);

// At the end of the run, once the view is closed: the lines kept back while the terminal view
// covered the screen.
void explore_end();
