#include "job_files/job_files.h"

#include <initializer_list>
#include <memory>
#include <vector>

#include "param_file/param_file.h"
#include "pcx/pcx.h"
#include "platform/os/files.h"
#include "record/picture_size.h"

namespace {

constexpr std::size_t kMaxTextChars = 255;
constexpr const char* kStagingSuffix = ".new";

std::string file_name_for(const std::string& job_name, const char* extension) {
  std::string name = job_name + extension;
  if (name.size() > kMaxTextChars) name.resize(kMaxTextChars);
  return platform::file_layer_name(name);
}

using platform::FileFailure;

// A job file that exists but cannot be written keeps the user's protection: it is not
// replaced behind their back, as creating it in place would have failed too.
std::optional<FileFailure> target_is_replaceable(const std::string& name) {
  platform::FileSystem& files = platform::file_system();
  if (files.directory_exists(name)) return FileFailure{name, "cannot create", "Is a directory"};
  if (files.is_read_only(name)) return platform::failure_of_latest_operation(name, "cannot create");
  return std::nullopt;
}

// A staging file made and removed again: what the save will need of the directory.
std::optional<FileFailure> staging_file_can_be_made(const std::string& target) {
  platform::FileSystem& files = platform::file_system();
  const std::string stage = target + kStagingSuffix;
  const std::unique_ptr<platform::RawFile> file = files.create(stage);
  if (file == nullptr) return platform::failure_of_latest_operation(target, "cannot create");
  file->close();
  files.remove(stage);
  return std::nullopt;
}

// The name of a job file as found: the name as formed unless only one file that differs from it
// in case exists.
std::optional<FileFailure> find_one(std::string& name) {
  platform::FileSystem& files = platform::file_system();
  if (files.find_file(name)) return std::nullopt;
  const std::vector<std::string> others = files.files_differing_in_case(name);
  if (others.size() == 1) name = others.front();
  if (others.size() <= 1) return std::nullopt;
  std::string candidates;
  for (std::size_t i = 0; i < others.size(); ++i) candidates += (i == 0 ? "" : ", ") + others[i];
  return FileFailure{name, "several files differ from this name only in case",
                     candidates + "; rename all but one"};
}

// The parameter file written to its staging file, and that renamed into place.
std::optional<FileFailure> stage_parameter_file(const std::string& target,
                                                const FractalParams& params) {
  const std::string stage = target + kStagingSuffix;
  if (auto failure = target_is_replaceable(target)) return failure;
  FileFailure failure;
  if (save_params(stage, params, &failure) != 0) {
    // A failure of a staging file is told as a failure of the job file the user knows.
    failure.file = target;
    platform::file_system().remove(stage);
    return failure;
  }
  return std::nullopt;
}

// A failure while the staging files were written, told as a failure of the job file the user
// knows; the staging files made so far (null: none) are removed.
FileFailure staging_failure(FileFailure failure, const std::string& target,
                            std::initializer_list<const std::string*> stages) {
  failure.file = target;
  for (const std::string* stage : stages) {
    if (stage != nullptr) platform::file_system().remove(*stage);
  }
  return failure;
}

std::optional<FileFailure> put_parameter_file_in_place(const std::string& target) {
  platform::FileSystem& files = platform::file_system();
  const std::string stage = target + kStagingSuffix;
  if (files.rename(stage, target)) return std::nullopt;
  FileFailure failure = platform::failure_of_latest_operation(target, "cannot replace");
  files.remove(stage);
  return failure;
}

}  // namespace

JobFileNames job_file_names(const std::string& job_name) {
  return {file_name_for(job_name, ".dta"), file_name_for(job_name, ".pcx")};
}

std::optional<FileFailure> find_job_files(const std::string& job_name, JobFileNames& names) {
  names = job_file_names(job_name);
  if (auto failure = find_one(names.parameter_file)) return failure;
  return find_one(names.picture_file);
}

std::optional<FileFailure> job_files_can_be_saved(const JobFileNames& names) {
  for (const std::string* name : {&names.parameter_file, &names.picture_file}) {
    if (auto failure = target_is_replaceable(*name)) return failure;
    if (auto failure = staging_file_can_be_made(*name)) return failure;
  }
  return std::nullopt;
}

std::optional<FileFailure> save_job_files(const JobFileNames& names, const FractalParams& params,
                                          const PcxRowsAhead* rows_ahead) {
  platform::FileSystem& files = platform::file_system();
  const std::string parameter_stage = names.parameter_file + kStagingSuffix;
  const std::string picture_stage = names.picture_file + kStagingSuffix;

  if (auto failure = target_is_replaceable(names.parameter_file)) return failure;
  // The picture is coded and written while the parameter file's data goes to the disk.
  ParamsFileSave parameters;
  FileFailure parameter_failure;
  if (parameters.begin(parameter_stage, params, &parameter_failure) != 0) {
    return staging_failure(parameter_failure, names.parameter_file, {&parameter_stage});
  }
  // Checked only now, so that the parameter file is still written before the picture file;
  // both are checked before either is replaced.
  std::optional<FileFailure> picture_failure = target_is_replaceable(names.picture_file);
  const bool picture_staged = !picture_failure;
  if (picture_staged) {
    picture_failure = pcx_save(0, 0, kLastColumn, kLastRow, picture_stage, rows_ahead);
  }
  // The parameter file's failure is told first, as it was written first.
  if (parameters.end(&parameter_failure) != 0) {
    return staging_failure(parameter_failure, names.parameter_file,
                           {&parameter_stage, picture_staged ? &picture_stage : nullptr});
  }
  if (picture_failure) {
    return staging_failure(*picture_failure, names.picture_file,
                           {&parameter_stage, picture_staged ? &picture_stage : nullptr});
  }
  if (!files.rename(picture_stage, names.picture_file)) {
    FileFailure rename_failure =
        platform::failure_of_latest_operation(names.picture_file, "cannot replace");
    files.remove(picture_stage);
    files.remove(parameter_stage);
    return rename_failure;
  }
  return put_parameter_file_in_place(names.parameter_file);
}

std::optional<FileFailure> save_parameter_file(const JobFileNames& names,
                                               const FractalParams& params) {
  if (auto failure = stage_parameter_file(names.parameter_file, params)) return failure;
  return put_parameter_file_in_place(names.parameter_file);
}
