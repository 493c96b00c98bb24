#include "job/job_files.h"

#include <memory>
#include <vector>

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

// A failure of a staging file is told as a failure of the job file the user knows.
std::string about_target(const std::string& message, const std::string& stage,
                         const std::string& target) {
  if (message.compare(0, stage.size(), stage) != 0) return message;
  return target + message.substr(stage.size());
}

// A staging file made and removed again: what the save will need of the directory.
bool staging_file_can_be_made(const std::string& target, std::string& error) {
  platform::FileSystem& files = platform::file_system();
  const std::string stage = target + kStagingSuffix;
  const std::unique_ptr<platform::RawFile> file = files.create(stage);
  if (file == nullptr) {
    error = target + ": cannot create: " + files.last_error();
    return false;
  }
  file->close();
  files.remove(stage);
  return true;
}

// The name of a job file as found: the name as formed unless only one file that differs from it
// in case exists.
bool find_one(std::string& name, std::string& error) {
  platform::FileSystem& files = platform::file_system();
  if (files.find_file(name)) return true;
  const std::vector<std::string> others = files.files_differing_in_case(name);
  if (others.size() == 1) name = others.front();
  if (others.size() <= 1) return true;
  error = name + ": several files differ from this name only in case:";
  for (std::size_t i = 0; i < others.size(); ++i) error += (i == 0 ? " " : ", ") + others[i];
  error += "; rename all but one";
  return false;
}

// The parameter file written to its staging file, and that renamed into place.
bool stage_parameter_file(const std::string& target, const FractalParams& params,
                          std::string& error) {
  const std::string stage = target + kStagingSuffix;
  if (!target_is_replaceable(target, error)) return false;
  if (save_params(stage, params) != 0) {
    error = about_target(param_file_error(), stage, target);
    platform::file_system().remove(stage);
    return false;
  }
  return true;
}

bool put_parameter_file_in_place(const std::string& target, std::string& error) {
  platform::FileSystem& files = platform::file_system();
  const std::string stage = target + kStagingSuffix;
  if (files.rename(stage, target)) return true;
  error = target + ": cannot replace: " + files.last_error();
  files.remove(stage);
  return false;
}

}  // namespace

JobFileNames job_file_names(const std::string& job_name) {
  return {file_name_for(job_name, ".dta"), file_name_for(job_name, ".pcx")};
}

bool find_job_files(const std::string& job_name, JobFileNames& names, std::string& error) {
  names = job_file_names(job_name);
  return find_one(names.parameter_file, error) && find_one(names.picture_file, error);
}

bool job_files_can_be_saved(const JobFileNames& names, std::string& error) {
  for (const std::string* name : {&names.parameter_file, &names.picture_file}) {
    if (!target_is_replaceable(*name, error) || !staging_file_can_be_made(*name, error)) {
      return false;
    }
  }
  return true;
}

bool save_job_files(const JobFileNames& names, const FractalParams& params, std::string& error) {
  platform::FileSystem& files = platform::file_system();
  const std::string parameter_stage = names.parameter_file + kStagingSuffix;
  const std::string picture_stage = names.picture_file + kStagingSuffix;

  if (!stage_parameter_file(names.parameter_file, params, error)) return false;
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
  return put_parameter_file_in_place(names.parameter_file, error);
}

bool save_parameter_file(const JobFileNames& names, const FractalParams& params,
                         std::string& error) {
  return stage_parameter_file(names.parameter_file, params, error) &&
         put_parameter_file_in_place(names.parameter_file, error);
}
