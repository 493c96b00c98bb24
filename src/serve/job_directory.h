// The jobs of the folder the server serves: every parameter file directly in it, read as
// lyapunov reads it (DOS names in another case included). Read afresh on every request, so that
// a job changed on disk is served as it now is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "job_files/job_files.h"
#include "platform/os/file_failure.h"
#include "record/fractal_params.h"

struct ServedJob {
  std::string name;
  JobFileNames files;
  FractalParams params;
  std::string version;  // a hash of the nine values: it changes when the job does
};

class JobDirectory {
 public:
  explicit JobDirectory(std::string directory);
  const std::string& directory() const { return directory_; }

  // The names of the folder's parameter files (NAME.dta in any case) that are acceptable job
  // names, sorted.
  std::vector<std::string> job_names() const;
  // The job of that name, or the failure to read it. The name must be an acceptable one (the
  // request parser sees to it): nothing outside the folder is ever named.
  std::optional<ServedJob> load(const std::string& name, platform::FileFailure* failure) const;
  // The path of a file of the folder.
  std::string path_of(const std::string& file_name) const;

 private:
  std::string directory_;
};

// The real form of a value as the parameter file writes it, without its leading blank.
std::string value_text(long double value);
