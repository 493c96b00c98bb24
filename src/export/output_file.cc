/*
 * Writes a file under a staging name and moves it into place in one step. create() opens the
 * staging file, the caller writes through file(), and commit() syncs, closes and renames. stage_
 * is empty when no staging file is pending; abandon() tests it, so the destructor cleans up an
 * uncommitted export and does nothing after a commit.
 */
#include "export/output_file.h"

#include "platform/os/file_identity.h"
#include "platform/os/removal_on_signal.h"

namespace {

constexpr const char* kStagingSuffix = ".new";

}  // namespace

OutputFile::~OutputFile() { abandon(); }

std::optional<platform::FileFailure> OutputFile::create(const std::string& target) {
  platform::FileSystem& files = platform::file_system();
  // A rename would replace what the user has protected, or fail only at the very end.
  if (files.directory_exists(target)) {
    return platform::FileFailure{target, "cannot create", "Is a directory"};
  }
  if (platform::names_a_special_file(target)) {
    return platform::FileFailure{target, "cannot create", "Not a regular file"};
  }
  if (files.is_read_only(target)) {
    return platform::failure_of_latest_operation(target, "cannot create");
  }
  target_ = target;
  stage_ = target + kStagingSuffix;
  // Registered before the file exists, so that no signal can fall between its creation and its
  // registration.
  platform::remove_on_signal(stage_);
  file_ = files.create(stage_);
  if (!file_) {
    platform::FileFailure failure = platform::failure_of_latest_operation(target, "cannot create");
    platform::forget_removal_on_signal();
    stage_.clear();
    return failure;
  }
  return std::nullopt;
}

std::optional<platform::FileFailure> OutputFile::commit() {
  platform::FileSystem& files = platform::file_system();
  const char* failed_action = nullptr;
  // The order matters: the data is synced before the rename gives it the target's name.
  if (!file_->sync() || !file_->close()) {
    failed_action = "cannot write";
  } else if (!files.rename(stage_, target_)) {
    failed_action = "cannot rename";
  } else {
    platform::forget_removal_on_signal();
    file_.reset();
    stage_.clear();
    return std::nullopt;
  }
  // Taken before abandon(), whose own file operations would replace the latest error.
  platform::FileFailure failure = platform::failure_of_latest_operation(target_, failed_action);
  abandon();
  return failure;
}

void OutputFile::abandon() {
  if (stage_.empty()) return;
  file_.reset();
  platform::file_system().remove(stage_);
  platform::forget_removal_on_signal();
  stage_.clear();
}
