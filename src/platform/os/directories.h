// Folders the export makes and takes away again: the one that keeps a video's frames until the
// video is whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/file_failure.h"

namespace platform {

// Makes the folder, or finds it there already; the failure names it.
std::optional<FileFailure> make_directory(const std::string& name);
// Removes the folder, which must be empty; false on any failure.
bool remove_directory(const std::string& name);

}  // namespace platform
