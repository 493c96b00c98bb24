#include "export/output_file.h"

#include "platform/removal_on_signal.h"

namespace {

constexpr const char* kStagingSuffix = ".new";

std::string failure(const std::string& name, const char* what) {
  return name + ": " + what + ": " + platform::file_system().last_error();
}

}  // namespace

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::create(const std::string& target, std::string& error) {
  platform::FileSystem& files = platform::file_system();
  // A rename would replace what the user has protected, or fail only at the very end.
  if (files.directory_exists(target)) {
    error = target + ": cannot create: Is a directory";
    return false;
  }
  if (files.is_read_only(target)) {
    error = failure(target, "cannot create");
    return false;
  }
  target_ = target;
  stage_ = target + kStagingSuffix;
  platform::remove_on_signal(stage_);
  file_ = files.create(stage_);
  if (!file_) {
    error = failure(target, "cannot create");
    platform::forget_removal_on_signal();
    stage_.clear();
    return false;
  }
  return true;
}

bool OutputFile::commit(std::string& error) {
  platform::FileSystem& files = platform::file_system();
  if (!file_->sync()) {
    error = failure(target_, "cannot write");
  } else if (!file_->close()) {
    error = failure(target_, "cannot write");
  } else if (!files.rename(stage_, target_)) {
    error = failure(target_, "cannot rename");
  } else {
    platform::forget_removal_on_signal();
    file_.reset();
    stage_.clear();
    return true;
  }
  abandon();
  return false;
}

void OutputFile::abandon() {
  if (stage_.empty()) return;
  file_.reset();
  platform::file_system().remove(stage_);
  platform::forget_removal_on_signal();
  stage_.clear();
}
