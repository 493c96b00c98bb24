/*
 * Compares names by spelling, then by device and inode, and tells special files by their mode.
 */
#include "platform/os/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

namespace platform {

bool names_same_file(const std::string& first, const std::string& second) {
  namespace fs = std::filesystem;
  // Purely textual, so it also works for files not yet made: "a/../job.pcx" matches "job.pcx".
  if (fs::path(first).lexically_normal() == fs::path(second).lexically_normal()) return true;
  struct stat one, other;
  if (::stat(first.c_str(), &one) != 0 || ::stat(second.c_str(), &other) != 0) return false;
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool names_a_special_file(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return false;
  // A link to a device counts, since stat follows it.
  return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

}  // namespace platform
