/*
 * Turns a job's name into the path of its lock file, compares that with the paths this run already
 * holds, and asks the platform for a lock only when the path is new. Locks taken are moved into
 * held_ and stay there with the object. Only a lock held elsewhere becomes a failure, naming the
 * parameter file; every other outcome lets the job go on.
 */
#include "job_files/job_locks.h"

#include <string_view>
#include <variant>

#include "job_files/job_files.h"
#include "platform/os/files.h"

std::string job_lock_file_name(const std::string& job_name) {
  const std::string parameter_file = job_file_names(job_name).parameter_file;
  // A view into parameter_file, which must therefore outlive it; it keeps its trailing separator,
  // as the dot follows it directly below.
  const std::string_view directory = platform::directory_part(parameter_file);
  std::string name = parameter_file.substr(directory.size());
  // Cut to the file layer's length, the name may have lost its extension.
  if (name.ends_with(".dta")) name.resize(name.size() - 4);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::string(directory) + "." + name + ".lock";
}

std::optional<platform::FileFailure> JobLocks::hold(const std::string& job_name) {
  const std::string lock_file = job_lock_file_name(job_name);
  for (const platform::FileLock& lock : held_) {
    if (lock.path() == lock_file) return std::nullopt;
  }
  platform::LockAttempt attempt = platform::take_file_lock(lock_file);
  if (auto* lock = std::get_if<platform::FileLock>(&attempt)) {
    held_.push_back(std::move(*lock));
    return std::nullopt;
  }
  if (const auto* held = std::get_if<platform::LockHeldElsewhere>(&attempt)) {
    const std::string holder = held->holder_pid ? "process " + std::to_string(*held->holder_pid) +
                                                      " (another run of lyapunov)"
                                                : "another run of lyapunov";
    return platform::FileFailure{job_file_names(job_name).parameter_file, "cannot be used",
                                 "the job " + job_name + " is in use by " + holder};
  }
  return std::nullopt;
}
