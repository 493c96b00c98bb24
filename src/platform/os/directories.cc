/*
 * Wraps mkdir and rmdir, turning the system's answer into a result.
 */
#include "platform/os/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::optional<FileFailure> make_directory(const std::string& name) {
  if (::mkdir(name.c_str(), 0777) == 0) return std::nullopt;
  // Saved first, because the stat below may overwrite the errno that the failure's reason needs.
  const int error = errno;
  struct stat status {};
  // stat follows links, so a link to a folder is accepted too.
  if (error == EEXIST && ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return std::nullopt;
  }
  return FileFailure{name, "cannot make the folder", std::strerror(error)};
}

bool remove_directory(const std::string& name) { return ::rmdir(name.c_str()) == 0; }

}  // namespace platform
