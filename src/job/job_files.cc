#include "job/job_files.h"

#include "job/param_file.h"
#include "pcx/pcx.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kMaxTextChars = 255;
constexpr const char* kStagingSuffix = ".new";

std::string file_name_for(const std::string& job_name, const char* extension) {
  std::string name = job_name + extension;
  if (name.size() > kMaxTextChars) name.resize(kMaxTextChars);
  return platform::file_layer_name(name);
}

// A job file that exists but cannot be written keeps the user's protection: it is not
// replaced behind their back, as creating it in place would have failed too.
bool target_is_replaceable(const std::string& name, std::string& error) {
  platform::FileSystem& files = platform::file_system();
  if (files.directory_exists(name)) {
    error = name + ": cannot create: Is a directory";
    return false;
  }
  if (files.is_read_only(name)) {
    error = name + ": cannot create: " + files.last_error();
    return false;
  }
  return true;
}

// A failed write or close of a staging file is told as a failure of the job file the user
// knows; a staging file that cannot even be created (something stands in its place) is named.
std::string about_target(std::string message, const std::string& stage, const std::string& target) {
  const bool names_stage = message.compare(0, stage.size(), stage) == 0;
  const bool create_failed = message.compare(stage.size(), 15, ": cannot create") == 0;
  if (names_stage && !create_failed) message.replace(0, stage.size(), target);
  return message;
}

}  // namespace

JobFileNames job_file_names(const std::string& job_name) {
  return {file_name_for(job_name, ".dta"), file_name_for(job_name, ".pcx")};
}

bool save_job_files(const JobFileNames& names, const FractalParams& params, std::string& error) {
  platform::FileSystem& files = platform::file_system();
  const std::string parameter_stage = names.parameter_file + kStagingSuffix;
  const std::string picture_stage = names.picture_file + kStagingSuffix;

  if (!target_is_replaceable(names.parameter_file, error)) return false;
  if (save_params(parameter_stage, params) != 0) {
    error = about_target(param_file_error(), parameter_stage, names.parameter_file);
    files.remove(parameter_stage);
    return false;
  }
  // Checked only now, so that the parameter file is still written before the picture file;
  // both are checked before either is replaced.
  if (!target_is_replaceable(names.picture_file, error)) {
    files.remove(parameter_stage);
    return false;
  }
  pcx_save(0, 0, 639, 479, picture_stage);
  if (!pcx_save_succeeded()) {
    error = about_target(pcx_save_error(), picture_stage, names.picture_file);
    files.remove(picture_stage);
    files.remove(parameter_stage);
    return false;
  }
  if (!files.rename(picture_stage, names.picture_file)) {
    error = names.picture_file + ": cannot replace: " + files.last_error();
    files.remove(picture_stage);
    files.remove(parameter_stage);
    return false;
  }
  if (!files.rename(parameter_stage, names.parameter_file)) {
    error = names.parameter_file + ": cannot replace: " + files.last_error();
    files.remove(parameter_stage);
    return false;
  }
  return true;
}
